#pragma once
// Message boxes and the Save As dialog on the Qt thread. Each request opens a window without
// blocking the Qt thread (no exec()); the user's choice is posted back with plat::AnswerMessageBox
// or plat::AnswerFileDialog, and the window goes when the framework says the request is over.
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

#include "platform/ui/Display.h"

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

    // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" as Qt's name filters.
    static QStringList NameFilters(const QString& filter);
    // The answer a box gets when the user closes it without choosing a button; false when its
    // buttons offer no way out but a choice (Yes/No, Abort/Retry/Ignore).
    static bool EscapeAnswer(UINT style, int& answer);

private:
    void Answered(unsigned long long id, int answer);

    SnapshotWriter* m_snapshots;
    std::map<unsigned long long, QPointer<QMessageBox>> m_boxes;
    std::map<unsigned long long, QPointer<QFileDialog>> m_fileDialogs;
};

}  // namespace plat
