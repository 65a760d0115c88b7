/*
 * Opens one Qt window per request and remembers it under the request's id, next to a copy of the
 * request. A user's choice arrives through a Qt signal, which takes the id out of the tables,
 * tells the observer and then posts the answer to the program. When the program ends a request
 * itself, the window goes without an answer. Self-given answers take the same road: they are
 * posted as a click or a key, so the usual signal handlers run. The tables therefore decide
 * whether a request is still open, and removing an id is what keeps an answer from being sent
 * twice.
 */
#include "platform/ui_qt/QtRequestPresenter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <map>
#include <vector>

#include "platform/os/MessageBoxHook.h"
#include "platform/ui/Input.h"
#include "platform/ui_qt/DisplayListPainter.h"
#include "platform/ui_qt/QtText.h"
#include "platform/ui_qt/QtUserInput.h"
#include "platform/ui_qt/SnapshotWriter.h"

namespace plat {

namespace {

// Takes a box or file dialog out of its table and closes it; false when it was not there
// (already answered or closed).
template <typename Window>
bool Dismiss(std::map<unsigned long long, QPointer<Window>>& windows, unsigned long long id) {
    const auto it = windows.find(id);
    if (it == windows.end())
        return false;
    // The pointer is copied out before the entry is erased, because the erase destroys the one in
    // the map. It is null when the widget was deleted elsewhere; the request still counts as found
    // then.
    QPointer<Window> window = it->second;
    windows.erase(it);
    if (window) {
        // Answered gets here from the box's own buttonClicked signal, so the widget must outlive
        // this call: it is hidden at once and deleted when control is back in the event loop.
        window->hide();
        window->deleteLater();
    }
    return true;
}

// A button to add to a box, paired with the answer the program gets when it is clicked.
struct BoxButton {
    QMessageBox::StandardButton button;
    int answer;
};

QMessageBox::StandardButton StandardButtonOf(int answer) {
    switch (answer) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

// The order matters: DefaultIndexOf counts positions in this list. A type not named here gets a
// single OK button, as MB_OK does.
std::vector<BoxButton> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Counted from zero, and not checked against the number of buttons; ShowMessageBox deals with an
// index past the end.
size_t DefaultIndexOf(UINT style) {
    switch (style & MB_DEFMASK) {
    case MB_DEFBUTTON2:
        return 1;
    case MB_DEFBUTTON3:
        return 2;
    default:
        return 0;
    }
}

}  // namespace

QtRequestPresenter::QtRequestPresenter(SnapshotWriter* snapshots) : m_snapshots(snapshots) {}

// The windows are made without a parent, so nothing else deletes them. A QPointer whose widget has
// already gone gives null, which delete ignores.
QtRequestPresenter::~QtRequestPresenter() {
    for (auto& [id, box] : m_boxes)
        delete box.data();
    for (auto& [id, dialog] : m_fileDialogs)
        delete dialog.data();
}

// `answer` is left as it was when the result is false, so callers must look at the result first.
bool QtRequestPresenter::EscapeAnswer(UINT style, int& answer) {
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        answer = IDOK;
        return true;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        answer = IDCANCEL;
        return true;
    default:
        return false;
    }
}

QStringList QtRequestPresenter::NameFilters(const QString& filter) {
    QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are taken in pairs of name and patterns, and a last name without patterns is dropped.
    // "Text|*.txt;*.log||" splits into "Text", "*.txt;*.log", "" and "": the first pair gives
    // "Text (*.txt *.log)", the empty name then ends the loop.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        if (name.isEmpty())
            break;  // "||" ends the list
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(u';', u' ');
        // Qt reads the patterns from the parentheses at the end of the name.
        filters << (name.endsWith(u')') && name.contains(u'(')
                        ? name
                        : name + QStringLiteral(" (") + patterns + u')');
    }
    return filters;
}

void QtRequestPresenter::ShowMessageBox(const MessageBoxRequest& request) {
    const unsigned long long id = request.id;
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(ToQString(request.caption));
    box->setWindowIcon(ProgramWindowIcon());
    box->setText(ToQString(request.text));
    box->setIcon(IconOf(request.style));
    const std::vector<BoxButton> buttons = ButtonsOf(request.style);
    std::map<QAbstractButton*, int> answers;
    for (size_t i = 0; i < buttons.size(); ++i) {
        QPushButton* button = box->addButton(buttons[i].button);
        answers[button] = buttons[i].answer;
        // A default position the box does not have falls back to the first button: MB_DEFBUTTON3
        // on an OK/Cancel box gives index 2 with two buttons, so OK becomes the default.
        if (i == DefaultIndexOf(request.style) || (i == 0 && DefaultIndexOf(request.style) >= buttons.size()))
            box->setDefaultButton(button);
    }
    int escape = 0;
    if (EscapeAnswer(request.style, escape)) {
        for (const auto& [button, answer] : answers) {
            if (answer == escape)
                box->setEscapeButton(button);
        }
    }
    // A system-modal box stops input to every other window until it is answered.
    box->setWindowModality((request.style & MB_SYSTEMMODAL) ? Qt::ApplicationModal : Qt::NonModal);
    const UINT style = request.style;
    // The map of answers is captured by value, because the local one ends with this method while
    // the box stays open.
    QObject::connect(box, &QMessageBox::buttonClicked, this, [this, id, answers](QAbstractButton* button) {
        const auto it = answers.find(button);
        if (it != answers.end())
            Answered(id, it->second);
    });
    // After a button click the id has already left m_boxes, so this handler does nothing and the
    // program gets one answer only.
    QObject::connect(box, &QMessageBox::rejected, this, [this, id, style, box] {
        // Closed without a button: boxes with a way out take it; Yes/No boxes come back.
        if (m_boxes.count(id) == 0)
            return;
        int answer = 0;
        if (EscapeAnswer(style, answer))
            Answered(id, answer);
        else
            box->show();
    });
    // Both tables are filled before the box is shown, since the signal handlers and AnswerOwnBox
    // look the id up in them.
    m_boxes[id] = box;
    m_boxRequests[id] = request;
    box->show();
    box->activateWindow();
    if (m_snapshots)
        m_snapshots->Save(*box, QStringLiteral("box-") + ToQString(request.caption), QStringLiteral("shown"));
    // Comes last, when the box is visible and laid out, because the answer is a click at a point
    // on one of its buttons.
    AnswerOwnBox(id);
}

// Dismiss decides whether the answer counts: if the id is no longer in m_boxes, neither the
// observer nor the program is told. The observer runs before the answer is posted, so it sees the
// answer ahead of its effects.
void QtRequestPresenter::Answered(unsigned long long id, int answer) {
    m_boxRequests.erase(id);
    m_answering.erase(id);
    if (!Dismiss(m_boxes, id))
        return;
    if (m_boxAnswered)
        m_boxAnswered(id, answer);
    AnswerMessageBox(id, answer);
}

// The end of a request as the program sees it. The id also leaves m_answering, or AnsweringItself
// would stay true for a box that no longer exists.
void QtRequestPresenter::MessageBoxClosed(unsigned long long id) {
    m_boxRequests.erase(id);
    m_answering.erase(id);
    Dismiss(m_boxes, id);
}

QAbstractButton* QtRequestPresenter::ButtonFor(QMessageBox& box, int answer) {
    const QMessageBox::StandardButton standard = StandardButtonOf(answer);
    return standard == QMessageBox::NoButton ? nullptr : box.button(standard);
}

// With auto answer on, the style's default answer is used and standing answers are not consulted.
// An answer of 0, or one the box has no button for, leaves the box to the user. Otherwise the id
// stays in m_answering until Answered or MessageBoxClosed removes it.
void QtRequestPresenter::AnswerOwnBox(unsigned long long id) {
    const auto request = m_boxRequests.find(id);
    QMessageBox* box = BoxFor(id);
    if (request == m_boxRequests.end() || !box)
        return;
    const UINT style = request->second.style;
    const int answer = m_autoAnswer ? DefaultMessageBoxAnswer(style)
                                    : scripted::StandingAnswerFor(m_standing, request->second.text, style);
    if (QAbstractButton* button = answer ? ButtonFor(*box, answer) : nullptr) {
        m_answering.insert(id);
        PostMouseClick(*button, ClickPoint(*button));
    }
}

void QtRequestPresenter::CancelOwnFileDialog(unsigned long long id) {
    if (QFileDialog* dialog = m_autoAnswer ? FileDialogFor(id) : nullptr)
        PostKeyClick(*dialog, Qt::Key_Escape);
}

// The order is that of the map, by ascending id. Entries whose widget has already been destroyed
// are left out.
std::vector<QtRequestPresenter::OpenBox> QtRequestPresenter::OpenBoxes() const {
    std::vector<OpenBox> open;
    for (const auto& [id, box] : m_boxes) {
        const auto request = m_boxRequests.find(id);
        if (box && request != m_boxRequests.end())
            open.push_back({request->second, box.data()});
    }
    return open;
}

std::vector<std::pair<FileDialogRequest, QFileDialog*>> QtRequestPresenter::OpenFileDialogs() const {
    std::vector<std::pair<FileDialogRequest, QFileDialog*>> open;
    for (const auto& [id, dialog] : m_fileDialogs) {
        const auto request = m_fileRequests.find(id);
        if (dialog && request != m_fileRequests.end())
            open.emplace_back(request->second, dialog.data());
    }
    return open;
}

void QtRequestPresenter::SetAnswerObservers(
    std::function<void(unsigned long long, int)> boxAnswered,
    std::function<void(unsigned long long, bool, const CString&)> fileAnswered) {
    m_boxAnswered = std::move(boxAnswered);
    m_fileAnswered = std::move(fileAnswered);
}

void QtRequestPresenter::AddStandingAnswer(const scripted::StandingAnswer& answer) {
    m_standing.push_back(answer);
    // AnswerOwnBox must not change m_boxes while this loop walks it. It only posts a click; the
    // entry goes later, when the click is handled.
    for (const auto& [id, box] : m_boxes)
        AnswerOwnBox(id);
}

void QtRequestPresenter::ClearStandingAnswers() {
    m_standing.clear();
}

// Turning it off affects later boxes only; clicks already posted still arrive.
void QtRequestPresenter::SetAutoAnswer(bool on) {
    m_autoAnswer = on;
    if (!on)
        return;
    for (const auto& [id, box] : m_boxes)
        AnswerOwnBox(id);
    for (const auto& [id, dialog] : m_fileDialogs)
        CancelOwnFileDialog(id);
}

void QtRequestPresenter::ShowFileDialog(const FileDialogRequest& request) {
    const unsigned long long id = request.id;
    auto* dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt's own dialog: it opens without a nested loop and works on every platform plugin.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowIcon(ProgramWindowIcon());
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setWindowTitle(request.title.IsEmpty()
                               ? (request.open ? QStringLiteral("Open") : QStringLiteral("Save As"))
                               : ToQString(request.title));
    if (!request.defaultExtension.IsEmpty())
        dialog->setDefaultSuffix(ToQString(request.defaultExtension));
    const QStringList filters = NameFilters(ToQString(request.filter));
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.initialDirectory.IsEmpty())
        dialog->setDirectory(ToQString(request.initialDirectory));
    if (!request.fileName.IsEmpty())
        dialog->selectFile(ToQString(request.fileName));
    // Erasing the id is the test for a dialog still open: if FileDialogClosed came first, no
    // answer is sent. A cancelled dialog, or one accepted with no file, answers with false and an
    // empty path.
    QObject::connect(dialog, &QFileDialog::finished, this, [this, id, dialog](int result) {
        m_fileRequests.erase(id);
        if (m_fileDialogs.erase(id) == 0)
            return;
        const QStringList files = dialog->selectedFiles();
        const bool ok = result == QDialog::Accepted && !files.isEmpty();
        const CString path = ok ? FromQString(files.first()) : CString();
        dialog->deleteLater();
        if (m_fileAnswered)
            m_fileAnswered(id, ok, path);
        AnswerFileDialog(id, ok, path);
    });
    // Stored before the dialog opens, so that the finished handler and CancelOwnFileDialog find
    // it.
    m_fileDialogs[id] = dialog;
    m_fileRequests[id] = request;
    dialog->open();
    if (m_snapshots)
        m_snapshots->Save(*dialog, QStringLiteral("file-") + dialog->windowTitle(), QStringLiteral("shown"));
    CancelOwnFileDialog(id);
}

void QtRequestPresenter::FileDialogClosed(unsigned long long id) {
    m_fileRequests.erase(id);
    Dismiss(m_fileDialogs, id);
}

QMessageBox* QtRequestPresenter::BoxFor(unsigned long long id) const {
    const auto it = m_boxes.find(id);
    return it == m_boxes.end() ? nullptr : it->second.data();
}

QFileDialog* QtRequestPresenter::FileDialogFor(unsigned long long id) const {
    const auto it = m_fileDialogs.find(id);
    return it == m_fileDialogs.end() ? nullptr : it->second.data();
}

}  // namespace plat
