#pragma once
// Message boxes and the Save As dialog on the Qt thread. Each request opens a window without
// blocking the Qt thread (no exec()); the user's choice is posted back with plat::AnswerMessageBox
// or plat::AnswerFileDialog, and the window goes when the framework says the request is over.
//
// In a scripted run the presenter answers some boxes itself, as a user would, by clicking the
// button: those a standing answer fits, and every box (its default button) once the script has
// ended; file dialogs are then cancelled.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/ui/Display.h"
#include "platform/ui_scripted/BoxStyle.h"

class QAbstractButton;
class QFileDialog;
class QMessageBox;

namespace plat {

class SnapshotWriter;

class QtRequestPresenter : public QObject {
public:
    explicit QtRequestPresenter(SnapshotWriter* snapshots);
    ~QtRequestPresenter() override;

    void ShowMessageBox(const MessageBoxRequest& request);
    void MessageBoxClosed(unsigned long long id);
    void ShowFileDialog(const FileDialogRequest& request);
    void FileDialogClosed(unsigned long long id);

    // For tests: the open box or dialog of a request (null when none).
    QMessageBox* BoxFor(unsigned long long id) const;
    QFileDialog* FileDialogFor(unsigned long long id) const;
    size_t OpenBoxCount() const { return m_boxes.size(); }

    struct OpenBox {
        MessageBoxRequest request;
        QMessageBox* box = nullptr;
    };
    // The open boxes and file dialogs, oldest first.
    std::vector<OpenBox> OpenBoxes() const;
    std::vector<std::pair<FileDialogRequest, QFileDialog*>> OpenFileDialogs() const;
    // The button of a box that gives `answer` (IDOK, ...), null when it has none.
    static QAbstractButton* ButtonFor(QMessageBox& box, int answer);

    // Told of every answer given in these windows, before the program gets it.
    void
    SetAnswerObservers(std::function<void(unsigned long long id, int answer)> boxAnswered,
                       std::function<void(unsigned long long id, bool ok, const CString& path)> fileAnswered);
    // Boxes a standing answer fits get it (those open now too).
    void AddStandingAnswer(const scripted::StandingAnswer& answer);
    void ClearStandingAnswers();
    // Every box gets its default answer and file dialogs are cancelled (those open now too).
    void SetAutoAnswer(bool on);
    // A box is open that the presenter is answering itself (its click is on its way): the
    // program does not wait for the user.
    bool AnsweringItself() const { return !m_answering.empty(); }

    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" as Qt's name filters.
    static QStringList NameFilters(const QString& filter);
    // The answer a box gets when the user closes it without choosing a button; false when its
    // buttons offer no way out but a choice (Yes/No, Abort/Retry/Ignore).
    static bool EscapeAnswer(UINT style, int& answer);

private:
    void Answered(unsigned long long id, int answer);
    // Clicks the button of the answer the presenter gives the box itself, if any.
    void AnswerOwnBox(unsigned long long id);
    void CancelOwnFileDialog(unsigned long long id);

    SnapshotWriter* m_snapshots;
    std::map<unsigned long long, QPointer<QMessageBox>> m_boxes;
    std::map<unsigned long long, QPointer<QFileDialog>> m_fileDialogs;
    std::map<unsigned long long, MessageBoxRequest> m_boxRequests;
    std::map<unsigned long long, FileDialogRequest> m_fileRequests;
    std::function<void(unsigned long long, int)> m_boxAnswered;
    std::function<void(unsigned long long, bool, const CString&)> m_fileAnswered;
    std::vector<scripted::StandingAnswer> m_standing;
    std::set<unsigned long long> m_answering;  // boxes clicked by the presenter, not yet answered
    bool m_autoAnswer = false;
};

}  // namespace plat
