/*
 * Runs the main window: menus, tool bar, status bar and the MDI area with the document windows.
 * Actions from MakeAction lead by number to OnCommand, which clears the last refusal, refreshes
 * the command states and then acts on the frame or the active child. The message pane has two
 * sources, the latest refusal and the active document's notices, which UpdateMessagePane joins. An
 * application-wide event filter ends a refusal at the user's next action and keeps the lock panes
 * current. Once closing_ is set, the status and command updates return early.
 */
#include "ui/app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTextLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "edit/basic_rules.h"
#include "edit/layout_rules.h"
#include "model/result_codes.h"
#include "model/texts.h"
#include "synthesis/fidelity.h"
#include "synthesis/synthesis.h"
#include "ui/app/child_frame.h"
#include "ui/app/density.h"
#include "ui/app/device_info_other.h"
#include "ui/app/lock_keys.h"
#include "ui/app/looks.h"
#include "ui/app/orvane_app.h"
#include "ui/app/panel_btn.h"
#include "ui/app/resources.h"
#include "ui/app/settings_panel.h"
#include "ui/doc/ui_hooks.h"
#include "ui/doc/ui_text.h"
#include "ui/view/graph_render.h"

namespace orvane {
namespace {

constexpr int kMenuNoDoc = 128;
constexpr int kMenuDoc = 130;

// Menu texts of command `id` in menu resource `menu`.
QString MenuText(int menu, int id)
{
    return Text(ResourceText(menu, id));
}

QIcon ToolIcon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

// `text` broken into lines of at most `width` pixels in `font`: at word
// boundaries, or anywhere in text without them (Japanese).
QStringList FitLines(const QString& text, const QFont& font, int width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the range is read: setLineWidth is what fits text into
        // the line, and the next createLine() goes on where this one ended.
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// These keys alone are no action of the user's. EndRefusalOn passes over them, so pressing Shift
// or Caps Lock does not remove a message that is still being read.
bool IsLockOrModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Maps a waveform command to 0..6 and other numbers to -1. Sine is matched by its own constant;
// 1058 to 1063 give 1 to 6, so command 1060 is waveform 3.
int WaveformOfCommand(int id)
{
    if (id == cmd::kWaveformSine)
        return 0;
    if (id >= 1058 && id <= 1063)
        return id - 1057;
    return -1;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    InitResources();
    setObjectName(QStringLiteral("100"));
    setWindowTitle(Text(ResourceText(100, 99001)));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/orvane.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    for (int item : {99002, 99004, 99003}) {
        auto* l = new QLabel(Text(ResourceText(100, item)), this);
        l->setObjectName(QString::number(item));
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    top->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text(ResourceText(100, 1)), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    top->addWidget(buttons);
}

QSize CMainFrame::InitialSize(double s)
{
    const FrameSize f = InitialFrameSize(s);
    return {f.width, f.height};
}

// The order of the steps matters: the actions come before the tool bar and the recent list, which
// look them up, and the status bar before the lock panes are updated. FitToScreen trims the size
// just set by resize(). The event filter goes in last, when the widgets it reads exist.
CMainFrame::CMainFrame(int display_language_lcid, int look) : display_language(display_language_lcid)
{
    InitResources();
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/orvane.svg")));
    setWindowTitle(AppTitle());
    const QSize size = InitialSize(DensityScale(this));
    resize(ToWidgetPixels(this, size.width()), ToWidgetPixels(this, size.height()));
    FitToScreen();

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    mdi_->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        // Qt also emits this signal when no window is active any more, so the child is looked up
        // anew and may be null.
        UpdateCommandStates();
        // The notices are the active document's.
        if (CChildFrame* child = ActiveChild())
            ShowFidelityNotices(*child);
    });

    CreateActions();
    CreateToolBar();
    CreateStatusBar();
    FillRecentMenu();
    const int applied = ApplyApplicationLook(*this, look);
    Profile().setValue(QStringLiteral("ApplicationLook"), applied);
    UpdateCommandStates();
    UpdateLockPanes();
    // Installed on the application, not on the frame, because keys and clicks go to the widget
    // that has the focus or lies under the mouse. The destructor takes it off again.
    qApp->installEventFilter(this);
}

// The MDI area is deleted here, while the frame's members still exist, because the document
// windows call back as they go, for instance to lower own_windows_. Left to the base class, their
// deletion would come after those members were gone.
CMainFrame::~CMainFrame()
{
    closing_ = true;
    qApp->removeEventFilter(this);
    delete mdi_;
    mdi_ = nullptr;
}

// Makes one command: named by its number, kept in actions_ and wired to OnCommand. A `prompt_id`
// of 0, or one without a text, leaves the action without a status prompt.
QAction* CMainFrame::MakeAction(int id, int text_id, int prompt_id)
{
    auto* a = new QAction(Text(text_id), this);
    a->setObjectName(QString::number(id));
    if (prompt_id != 0 && HasText(prompt_id)) {
        a->setStatusTip(Text(prompt_id));
        a->setToolTip(Text(prompt_id));
    }
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    addAction(a); // accelerators work whichever menu is shown
    actions_[id] = a;
    return a;
}

// Makes the fixed commands once; the menus and the tool bar share these objects, so a state set
// here shows in both. New and Close take their texts from the no-document menu, the others from
// the document menu until BuildMenus retexts the shared ones.
void CMainFrame::CreateActions()
{
    using namespace cmd;
    MakeAction(kNew, ResourceText(kMenuNoDoc, kNew), kNew)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MakeAction(kOpen, ResourceText(kMenuDoc, kOpen), kOpen)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MakeAction(kClose, ResourceText(kMenuNoDoc, kClose), kClose);
    MakeAction(kSave, ResourceText(kMenuDoc, kSave), kSave)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MakeAction(kSaveAs, ResourceText(kMenuDoc, kSaveAs), kSaveAs);
    MakeAction(kSaveChannel, ResourceText(kMenuDoc, kSaveChannel), kSaveChannel);
    MakeAction(kSaveAllChannels, ResourceText(kMenuDoc, kSaveAllChannels), kSaveAllChannels);
    MakeAction(kPrint, ResourceText(kMenuDoc, kPrint), kPrint)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    MakeAction(kPrintPreview, ResourceText(kMenuDoc, kPrintPreview), kPrintPreview);
    MakeAction(kPrinterSetup, ResourceText(kMenuDoc, kPrinterSetup), kPrinterSetup);
    MakeAction(kRecent, ResourceText(kMenuDoc, kRecent), 0)->setEnabled(false);
    MakeAction(kExit, ResourceText(kMenuDoc, kExit), kExit);
    MakeAction(kToolbar, ResourceText(kMenuDoc, kToolbar), kToolbar)->setCheckable(true);
    MakeAction(kStatusBar, ResourceText(kMenuDoc, kStatusBar), kStatusBar)->setCheckable(true);
    MakeAction(kModeBasic, ResourceText(kMenuDoc, kModeBasic), kModeBasic)->setCheckable(true);
    MakeAction(kModeAdvanced, ResourceText(kMenuDoc, kModeAdvanced), kModeAdvanced)->setCheckable(true);
    MakeAction(kJapanese, ResourceText(kMenuDoc, kJapanese), kJapanese)->setCheckable(true);
    MakeAction(kEnglish, ResourceText(kMenuDoc, kEnglish), kEnglish)->setCheckable(true);
    MakeAction(kDacSteps, ResourceText(kMenuDoc, kDacSteps), kDacSteps)->setCheckable(true);
    // setChecked() does not emit triggered, so restoring the stored choice does not run the
    // command.
    actions_[kDacSteps]->setChecked(Profile().value(QStringLiteral("View/DacSteps"), false).toBool());
    // The menu texts carry the accelerator after a tab; the keys themselves:
    QAction* start = MakeAction(kStart, ResourceText(kMenuDoc, kStart), kStart);
    // Keeps what stands before the tab: a name, a tab and F5 leave the name. The key comes from
    // setShortcut.
    start->setText(start->text().section(QLatin1Char('\t'), 0, 0));
    start->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* stop = MakeAction(kStop, ResourceText(kMenuDoc, kStop), kStop);
    stop->setText(stop->text().section(QLatin1Char('\t'), 0, 0));
    stop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    MakeAction(kAbout, ResourceText(kMenuDoc, kAbout), kAbout);
    MakeAction(kDeviceSettings, ResourceText(kMenuDoc, kDeviceSettings), kDeviceSettings);
    actions_[kToolbar]->setChecked(true);
    actions_[kStatusBar]->setChecked(true);

    actions_[kOpen]->setIcon(ToolIcon("open"));
    actions_[kSave]->setIcon(ToolIcon("save"));
    actions_[kStart]->setIcon(ToolIcon("start"));
    actions_[kStop]->setIcon(ToolIcon("stop"));
    actions_[kPrint]->setIcon(ToolIcon("print"));
    actions_[kAbout]->setIcon(ToolIcon("about"));
}

// Fills the menu bar with the short or the document set, depending on whether the MDI area holds a
// window. It returns at once while that is unchanged and the bar has entries, so callers may ask
// at any time; FillRecentMenu forces a rebuild by emptying the bar first.
void CMainFrame::BuildMenus()
{
    using namespace cmd;
    const bool doc = mdi_ && !mdi_->subWindowList().isEmpty();
    if (doc == doc_menus_shown_ && !menuBar()->actions().isEmpty())
        return;
    doc_menus_shown_ = doc;
    // clear() takes the entries off the bar, but the QMenu objects stay its children and would
    // pile up with each rebuild.
    menuBar()->clear();
    // The menus go with their bar entries (later: a menu's own command may
    // be what rebuilds them).
    for (QMenu* m : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The name goes at once, as the old menu lives on until the event loop deletes it and a
        // search for FileMenu could find it instead of the new one.
        m->setObjectName(QString());
        m->deleteLater();
    }
    const int m = doc ? kMenuDoc : kMenuNoDoc;
    // Items both menus share take the text of the menu shown.
    for (int id : {kOpen, kPrinterSetup, kRecent, kExit, kToolbar, kStatusBar, kAbout})
        actions_[id]->setText(MenuText(m, id));

    QMenu* file = menuBar()->addMenu(Text(ResourceText(m, 99001)));
    file->setObjectName(QStringLiteral("FileMenu"));
    if (doc) {
        file->addAction(actions_[kOpen]);
        file->addAction(actions_[kSave]);
        file->addAction(actions_[kSaveAs]);
        QMenu* data = file->addMenu(Text(ResourceText(kMenuDoc, 99004)));
        data->addAction(actions_[kSaveChannel]);
        data->addAction(actions_[kSaveAllChannels]);
        file->addSeparator();
        file->addAction(actions_[kPrint]);
        file->addAction(actions_[kPrintPreview]);
        file->addAction(actions_[kPrinterSetup]);
    } else {
        // New stands in the no-document menu alone. Its shortcut still works with a document open,
        // but OnCommand then does nothing for it.
        file->addAction(actions_[kNew]);
        file->addAction(actions_[kOpen]);
        file->addAction(actions_[kClose]);
        file->addSeparator();
        file->addAction(actions_[kPrinterSetup]);
    }
    file->addSeparator();
    // The recent files stand where the list's placeholder item is, which
    // shows (disabled) only while the list is empty.
    file->addAction(actions_[kRecent]);
    for (QAction* a : recent_actions_)
        file->addAction(a);
    file->addSeparator();
    file->addAction(actions_[kExit]);

    QMenu* view = menuBar()->addMenu(Text(ResourceText(m, 99002)));
    view->addAction(actions_[kToolbar]);
    view->addAction(actions_[kStatusBar]);
    if (doc) {
        QMenu* mode = view->addMenu(Text(ResourceText(kMenuDoc, 99005)));
        mode->addAction(actions_[kModeBasic]);
        mode->addAction(actions_[kModeAdvanced]);
        view->addAction(actions_[kDacSteps]);
        QMenu* lang = view->addMenu(Text(ResourceText(kMenuDoc, 99006)));
        lang->addAction(actions_[kJapanese]);
        lang->addAction(actions_[kEnglish]);
        QMenu* device = menuBar()->addMenu(Text(ResourceText(kMenuDoc, 99007)));
        device->addAction(actions_[kStart]);
        device->addAction(actions_[kStop]);
        device->addSeparator();
        device->addAction(actions_[kDeviceSettings]);
    }
    QMenu* help = menuBar()->addMenu(Text(ResourceText(m, 99003)));
    help->addAction(actions_[kAbout]);
}

void CMainFrame::CreateToolBar()
{
    using namespace cmd;
    toolbar_ = addToolBar(QStringLiteral("129"));
    toolbar_->setObjectName(QStringLiteral("129"));
    toolbar_->setMovable(true);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->addAction(actions_[kOpen]);
    toolbar_->addAction(actions_[kSave]);
    toolbar_->addSeparator();
    toolbar_->addAction(actions_[kStart]);
    toolbar_->addAction(actions_[kStop]);
    toolbar_->addAction(actions_[kPrint]);
    toolbar_->addAction(actions_[kAbout]);
    // Follows changes made elsewhere, such as in the frame's context menu, so that the tick
    // matches the bar. setChecked() does not emit triggered, so this does not lead back into
    // OnCommand.
    connect(toolbar_, &QToolBar::visibilityChanged, this,
            [this](bool on) { actions_[cmd::kToolbar]->setChecked(on); });
}

void CMainFrame::CreateStatusBar()
{
    state_pane_ = new QLabel(this);
    state_pane_->setObjectName(QStringLiteral("StatusPane0"));
    statusBar()->addWidget(state_pane_);
    // Beside it, as wide as the bar leaves and as high as its lines need: a
    // refusal or a notice is read whole.
    message_pane_ = new QLabel(this);
    message_pane_->setObjectName(QStringLiteral("StatusMessage"));
    // Ignored lets the label be narrower than its text, so that a long message cannot widen the
    // window; UpdateMessagePane breaks it into lines that fit.
    message_pane_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_pane_->setTextFormat(Qt::PlainText);
    message_pane_->hide();
    statusBar()->addWidget(message_pane_, 1);
    // The order has to match `known` in UpdateLockPanes, which pairs panes and states by index.
    for (int id : {59137, 59138, 59139}) {
        auto* l = new QLabel(Text(id), this);
        l->setObjectName(QString::number(id));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(40);
        statusBar()->addPermanentWidget(l);
        lock_panes_.push_back(l);
    }
    ShowOperationState(0);
}

void CMainFrame::UpdateLockPanes()
{
    const std::optional<LockStates> states = QueryLockStates();
    const bool known[] = {states && states->caps, states && states->num, states && states->scroll};
    for (size_t i = 0; i < lock_panes_.size(); ++i) {
        // Lit while the lock is on, greyed while off; hidden where the state
        // cannot be known, rather than a text that never changes.
        lock_panes_[i]->setVisible(states.has_value());
        lock_panes_[i]->setEnabled(known[i]);
    }
}

// Watches the events of the whole application and swallows none itself: the answer is the base
// class's. Keys and clicks pass through EndRefusalOn before their target handles them, so a
// message shown by that handler is not yet there.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::KeyRelease ||
        type == QEvent::MouseButtonRelease)
        EndRefusalOn(watched, event);
    else if (type == QEvent::Resize && watched == statusBar() && message_pane_->isVisible())
        UpdateMessagePane(); // the lines follow the bar's width
    if (type == QEvent::KeyRelease || type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateLockPanes();
    } else if (type == QEvent::WindowActivate && watched == this) {
        UpdateLockPanes(); // changed while another program had the keyboard
    }
    return QMainWindow::eventFilter(watched, event);
}

// Sets a minimum size and centres the window in the screen's free area. The minimum is cut to what
// the screen holds, so a small screen wins over the layout's wish: an area of 1920 x 1040 leaves
// room for 1904 x 992. Without a screen neither minimum nor position is set.
void CMainFrame::FitToScreen()
{
    // Every control of the wider (Advanced) panel and a readable graph.
    const double s = DensityScale(this);
    const int min_w = PanelWidth(s, 1) + ChannelNameWidth(s) + static_cast<int>(240 * s);
    const int min_h = ButtonBarHeight(s) + static_cast<int>(360 * s);
    QSize minimum(ToWidgetPixels(this, min_w), ToWidgetPixels(this, min_h));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window frame of the platform is not known before the window is
    // shown: leave room for a usual one.
    const QSize room = area.size() - QSize(16, 48);
    minimum = minimum.boundedTo(room);
    setMinimumSize(minimum);
    const QSize wanted = size().boundedTo(room).expandedTo(minimum);
    resize(wanted);
    // Of the height, 32 stay reserved for the frame: an area 1040 high and a window 800 high put
    // the top at (1040 - 800 - 32) / 2 = 104 below the area's edge.
    move(area.topLeft() +
         QPoint((area.width() - wanted.width()) / 2, (area.height() - wanted.height() - 32) / 2));
}

QAction* CMainFrame::Action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Finds the window that commands act on: the MDI area's active one, else the first visible one in
// its list, else null. The cast also gives null when a sub-window has no widget left.
CChildFrame* CMainFrame::ActiveChild() const
{
    if (!mdi_)
        return nullptr;
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub) {
        // A hidden or inactive window still counts when it is the only one.
        const auto list = mdi_->subWindowList();
        for (QMdiSubWindow* w : list)
            if (w->isVisible()) {
                sub = w;
                break;
            }
    }
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

COrvaneDoc* CMainFrame::ActiveDocument() const
{
    CChildFrame* child = ActiveChild();
    return child ? &child->Doc() : nullptr;
}

// Opens a document window around `session`, or around one of its own when that is null; `own` is
// read before the pointer is moved away. The title signal is connected before SetTitle so that the
// first title can reach the frame, and the child gets its first update after the window has been
// shown or hidden.
CChildFrame* CMainFrame::NewDocument(bool visible, std::shared_ptr<DocumentSession> session)
{
    const bool own = session == nullptr;
    auto* child = new CChildFrame(this, nullptr, std::move(session));
    QMdiSubWindow* sub = mdi_->addSubWindow(child, Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The sub-window is the child's parent and deletes it, so the child must not also delete
    // itself on closing.
    child->setAttribute(Qt::WA_DeleteOnClose, false);
    if (own) {
        ++own_windows_;
        connect(child, &QObject::destroyed, this, [this] { --own_windows_; });
    }
    // Queued: while destroyed() is emitted the window is only half torn down and
    // still in the MDI area's list, where the update would look at it.
    connect(
        sub, &QObject::destroyed, this,
        [this] {
            if (closing_)
                return;
            BuildMenus();
            ShowOperationState(0);
            UpdateCommandStates();
            if (CChildFrame* active = ActiveChild()) {
                ShowFidelityNotices(*active);
            } else {
                // With no active document its notices go; a refusal stays until the user's next
                // action.
                notices_.clear();
                notice_details_.clear();
                UpdateMessagePane();
            }
        },
        Qt::QueuedConnection);
    connect(&child->Doc(), &COrvaneDoc::TitleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? AppTitle() : title + QStringLiteral(" - ") + AppTitle());
    });
    // Numbered for the life of the program: several documents (automation
    // clients get one each) must not share a title.
    child->Doc().SetTitle(Text(text::kAppTitle) + QString::number(++documents_made_));
    if (visible) {
        sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
    } else {
        sub->hide();
    }
    child->InitialUpdate(own);
    child->SetDacSteps(actions_[cmd::kDacSteps]->isChecked());
    BuildMenus();
    UpdateCommandStates();
    return child;
}

// Brings menus, ticks and enabled states in line with the active document. Without one it stops
// after the menus and leaves the rest as it was. Any nonzero `running` disables Start, its F5
// shortcut included.
void CMainFrame::UpdateCommandStates()
{
    using namespace cmd;
    if (closing_)
        return;
    BuildMenus();
    CChildFrame* child = ActiveChild();
    if (!child)
        return;
    const COrvaneDoc& doc = child->Doc();
    actions_[kModeBasic]->setChecked(doc.mode == 0);
    actions_[kModeAdvanced]->setChecked(doc.mode == 1);
    actions_[kStart]->setEnabled(doc.running == 0);
    actions_[kStop]->setEnabled(doc.running != 0);
    actions_[kJapanese]->setChecked(display_language == kLcidJapanese);
    actions_[kEnglish]->setChecked(display_language == kLcidEnglish);
}

// 1 shows running, 2 waiting for the trigger; 0 and any other number show stopped.
void CMainFrame::ShowOperationState(int state)
{
    int id = text::kStopped;
    if (state == 1)
        id = text::kRunning;
    else if (state == 2)
        id = text::kWaitingTrigger;
    SetStatusText(Text(id));
}

void CMainFrame::SetStatusText(const QString& text)
{
    if (!closing_)
        state_pane_->setText(text);
}

// Replaces the refusal shown; an empty text removes it. Each non-empty text raises
// refusal_serial_, even when the words are the same, because EndRefusalOn tells a new message from
// an old one by that number.
void CMainFrame::ShowStatusMessage(const QString& text)
{
    if (closing_)
        return;
    refusal_ = text;
    if (!text.isEmpty())
        ++refusal_serial_;
    UpdateMessagePane();
}

// Works the notices out anew from the document's settings and output. A child that is not the
// active one is passed over, so a document in the background cannot replace the message; its
// notices come when it is activated.
void CMainFrame::ShowFidelityNotices(CChildFrame& child)
{
    if (closing_ || &child != ActiveChild())
        return;
    const COrvaneDoc& doc = child.Doc();
    const std::vector<FidelityNotice> notices = FidelityNotices(doc.settings, doc.output);
    QStringList summary;
    for (const std::string& s : FidelitySummary(notices, Language()))
        summary << QString::fromStdString(s);
    QStringList details;
    for (const FidelityNotice& n : notices)
        details << QString::fromStdString(FidelityText(n, Language()));
    // Both lists are compared, because details can differ under the same summary and the tooltip
    // shows them.
    if (summary == notices_ && details == notice_details_)
        return;
    notices_ = summary;
    notice_details_ = details;
    UpdateMessagePane();
}

// Shows the refusal first and the notice summaries after it, broken into lines, and hides the pane
// when there is neither. The tooltip has the notices' full texts in place of the summaries.
void CMainFrame::UpdateMessagePane()
{
    QStringList parts;
    if (!refusal_.isEmpty())
        parts << refusal_;
    parts << notices_;
    if (parts.isEmpty()) {
        message_pane_->clear();
        message_pane_->setToolTip(QString());
        message_pane_->hide();
        return;
    }
    // The width the bar leaves beside the state pane and the lock panes.
    QStatusBar* bar = statusBar();
    // A bar 1000 wide with a state text of 100, three lock panes of 40 and a size grip leaves 1000
    // - 100 - 24 - 3 * 48 - 16 = 716.
    int width = bar->contentsRect().width() - state_pane_->sizeHint().width() - 24;
    // isHidden() rather than isVisible(), which is false for all panes until the window itself is
    // shown. The larger width counts, as a pane may not have been laid out yet.
    for (QLabel* pane : lock_panes_)
        if (!pane->isHidden())
            width -= std::max(pane->width(), pane->sizeHint().width()) + 8;
    if (bar->isSizeGripEnabled())
        width -= 16;
    width = std::max(width, 120);
    QStringList lines;
    for (const QString& part : parts)
        lines << FitLines(part, message_pane_->font(), width);
    message_pane_->setText(lines.join(QLatin1Char('\n')));
    QStringList tip;
    if (!refusal_.isEmpty())
        tip << refusal_;
    tip << notice_details_;
    message_pane_->setToolTip(tip.join(QLatin1Char('\n')));
    message_pane_->show();
}

// Removes a refusal at the user's next action in this window, not at the one that caused it.
// refusal_serial_ counts the messages, and input_serial_ holds that count as of the last input;
// when both are equal, the message is older than this press. Say a click's handler shows a refusal
// and the count goes from 4 to 5: the posted call sets input_serial_ to 5, and the next press
// finds 5 and 5 and clears the text.
void CMainFrame::EndRefusalOn(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    // Dialogs and pop-ups are windows of their own, so input there does not end a message here.
    if (widget->window() != this)
        return;
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if (key && IsLockOrModifier(static_cast<QKeyEvent*>(event)->key()))
        return;
    // An event no widget took goes on to the parents: that is the same
    // action, not the next one.
    const bool passed_on = event == last_input_ && type == last_input_type_ && last_input_widget_ &&
                           widget != last_input_widget_ && widget->isAncestorOf(last_input_widget_);
    // Kept to recognise the same event when it arrives at a parent. The address alone would not
    // do, since a later event can have the same one; type and widget are compared too.
    last_input_ = event;
    last_input_type_ = type;
    last_input_widget_ = widget;
    // A refusal shown since the last key or click belongs to it, or to this
    // press (a click that moves the focus out of the refused box shows it
    // before the click arrives here): only one shown before is ended.
    const bool press = type == QEvent::KeyPress || type == QEvent::MouseButtonPress;
    if (press && !passed_on && refusal_serial_ == input_serial_ && !refusal_.isEmpty())
        ShowStatusMessage(QString());
    input_serial_ = refusal_serial_;
    // What the handlers of this event show belongs to it too.
    if (!sync_posted_) {
        sync_posted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                sync_posted_ = false;
                input_serial_ = refusal_serial_;
            },
            Qt::QueuedConnection);
    }
}

QString CMainFrame::StatusText() const
{
    return state_pane_->text();
}

// Runs a command by number and answers whether it was taken, not whether it succeeded. A disabled
// action is refused, and so is a number without an action, unless it is a waveform or one of those
// named below. kFileSave and kFileSaveAs are taken although OnCommand does nothing for them.
bool CMainFrame::RunCommand(int id)
{
    QAction* a = Action(id);
    if (a && !a->isEnabled())
        return false;
    if (!a && WaveformOfCommand(id) < 0 && id != cmd::kFileSave && id != cmd::kFileSaveAs &&
        id != cmd::kDeviceSettings && id != cmd::kPrintDirect)
        return false;
    OnCommand(id);
    return true;
}

// Works in stages: first the commands that need no document, then those for the active child, and
// last the waveform numbers. A number that matches none of them has no effect beyond clearing the
// message and refreshing the states.
void CMainFrame::OnCommand(int id)
{
    using namespace cmd;
    ShowStatusMessage(QString()); // a command is the next action
    UpdateCommandStates();
    CChildFrame* child = ActiveChild();
    switch (id) {
    case kNew:
        if (!child)
            NewDocument();
        return;
    case kOpen:
        OnOpen();
        return;
    case kPrinterSetup:
        OnPrinterSetup();
        return;
    case kAbout:
        OnAbout();
        return;
    case kExit:
        close();
        return;
    case kToolbar:
        toolbar_->setVisible(actions_[kToolbar]->isChecked());
        return;
    case kStatusBar:
        statusBar()->setVisible(actions_[kStatusBar]->isChecked());
        return;
    case kDacSteps: {
        // A view setting of the user's, for every window and the next start.
        const bool on = actions_[kDacSteps]->isChecked();
        Profile().setValue(QStringLiteral("View/DacSteps"), on);
        for (QMdiSubWindow* sub : mdi_->subWindowList())
            if (auto* c = qobject_cast<CChildFrame*>(sub->widget()))
                c->SetDacSteps(on);
        return;
    }
    case kFileSave:
    case kFileSaveAs:
        return; // settings are saved only by Save and Save As
    default:
        break;
    }
    // From here on there is a child, which OnSave, OnSaveAs and OnSaveData rely on without a test
    // of their own.
    if (!child)
        return;
    COrvaneDoc& doc = child->Doc();
    // Every command that acts on the set-up first takes the value being typed,
    // as leaving its box would.
    switch (id) {
    case kClose:
    case kSave:
    case kSaveAs:
    case kSaveChannel:
    case kSaveAllChannels:
    case kModeBasic:
    case kModeAdvanced:
    case kPrint:
    case kPrintDirect:
    case kPrintPreview:
    case kDeviceSettings:
        child->CommitEditing();
        break;
    default:
        break;
    }
    switch (id) {
    case kClose:
        // The child's parent is its QMdiSubWindow; closing that deletes both.
        if (QWidget* sub = child->parentWidget())
            sub->close();
        return;
    case kSave:
        OnSave();
        return;
    case kSaveAs:
        OnSaveAs();
        return;
    case kSaveChannel:
        OnSaveData(false);
        return;
    case kSaveAllChannels:
        OnSaveData(true);
        return;
    case kModeBasic:
    case kModeAdvanced: {
        const int target = id == kModeBasic ? 0 : 1;
        // Asked here, not in SwitchMode: automation and files switch without
        // a word, the user is told what Basic mode throws away.
        if (target == 0 && doc.mode == 1 && BasicSwitchDiscards(doc.settings) &&
            !AskQuestion(
                this, {Text(text::kBasicDiscards), Text(text::kConfirmation), QuestionButtons::kOkCancel})) {
            // The click has already changed the tick on Basic; this puts the ticks back to the
            // mode in force.
            UpdateCommandStates();
            return;
        }
        if (target != doc.mode)
            child->SwitchMode(target);
        // Needed without a switch too: clicking the mode already in force takes its tick off.
        UpdateCommandStates();
        return;
    }
    case kStart:
        // OnOutput is the OUTPUT button's handler, and that button stops a running output, so
        // `running` is tested first to keep Start from acting as Stop.
        if (!doc.running && child->Panel())
            child->Panel()->OnOutput();
        UpdateCommandStates();
        return;
    case kStop:
        child->Stop();
        UpdateCommandStates();
        return;
    case kDeviceSettings: {
        // The dialog works on a copy because it writes straight into what it is given. After OK
        // the values reach the document through the session; Cancel drops the copy along with any
        // value the dialog corrected.
        GenerationSettings fields = doc.settings;
        if (RunDeviceSettings(fields, this) == QDialog::Accepted)
            doc.Session().SetTriggers(fields.clock_type, fields.start_trigger, fields.stop_trigger,
                                      fields.repeat_times);
        return;
    }
    case kJapanese:
        OnLanguage(kLcidJapanese);
        return;
    case kEnglish:
        OnLanguage(kLcidEnglish);
        return;
    case kPrint:
    case kPrintDirect:
    case kPrintPreview:
        child->Print(id);
        return;
    default:
        break;
    }
    const int w = WaveformOfCommand(id);
    if (w >= 0 && child->ButtonBar())
        child->ButtonBar()->OnWaveformButton(w);
}

void CMainFrame::OnOpen()
{
    const std::optional<QString> path = AskForFile(this, FileRequest{false, FileKind::kSettings});
    if (!path)
        return;
    OpenSettingsFile(*path);
}

// Serves both Open and the recent list. It loads into the active document or makes one first, and
// that new window stays even when the load fails. An empty path or a failed load brings an error
// box, a load with `detail` a warning, any other load no box.
void CMainFrame::OpenSettingsFile(const QString& path)
{
    CChildFrame* child = ActiveChild();
    if (!child)
        child = NewDocument();
    if (path.isEmpty()) {
        ShowMessageBox(this, Text(text::kFailedToOpen), Text(text::kError), BoxIcon::kNone);
        return;
    }
    QString detail;
    if (child->LoadSettingsFile(path, &detail)) {
        // The document now is that file (the session keeps its path): Save
        // writes there, and the title and the printout name it.
        AddRecentFile(path);
        // Loaded, but without the data of a channel whose path was cut.
        if (!detail.isEmpty())
            ShowMessageBox(this, Text(text::kFailedToLoad), AppTitle(), BoxIcon::kWarning, detail);
    } else {
        ShowMessageBox(this, Text(text::kFailedToLoad), Text(text::kError), BoxIcon::kNone, detail);
    }
    UpdateCommandStates();
}

QStringList CMainFrame::RecentFiles() const
{
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString f = Profile().value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

// Puts the file on top and renumbers the stored entries: with A, B, C stored, opening B gives B,
// A, C. The list can be one longer than kRecentFiles here; the loop then leaves out the last.
void CMainFrame::AddRecentFile(const QString& path)
{
    // Made absolute and tidied so that `x/../a.ini` and `a.ini` count as one file and the older
    // entry is found and removed.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList files = RecentFiles();
    files.removeAll(file);
    files.prepend(file);
    for (int i = 1; i <= kRecentFiles; ++i) {
        const QString key = QStringLiteral("Recent File List/File%1").arg(i);
        if (i <= files.size())
            Profile().setValue(key, files[i - 1]);
        else
            Profile().remove(key);
    }
    Profile().sync();
    FillRecentMenu();
}

// Makes the recent-file actions anew from the profile. They are not in actions_ and do not pass
// through OnCommand; each keeps a copy of its path and calls OpenSettingsFile.
void CMainFrame::FillRecentMenu()
{
    // Later: the entry chosen may be the one whose signal runs this.
    for (QAction* a : recent_actions_)
        a->deleteLater();
    recent_actions_.clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files[i];
        // "&1 name" as the shell's recent lists show them; the full path as
        // the prompt.
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(file).fileName()), this);
        a->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
        a->setStatusTip(QDir::toNativeSeparators(file));
        a->setToolTip(QDir::toNativeSeparators(file));
        connect(a, &QAction::triggered, this, [this, file] { OpenSettingsFile(file); });
        recent_actions_.push_back(a);
    }
    actions_[cmd::kRecent]->setVisible(recent_actions_.empty());
    menuBar()->clear(); // rebuilt with the new entries
    BuildMenus();
}

// Saves to the document's own path without asking, or goes on to Save As when it has none. The
// user is told the outcome in either case, but the file joins the recent list only after kOk.
void CMainFrame::OnSave()
{
    CChildFrame* child = ActiveChild();
    COrvaneDoc& doc = child->Doc();
    if (doc.PathName().isEmpty()) {
        OnSaveAs();
        return;
    }
    const QString path = doc.PathName();
    const Outcome o = doc.Session().SaveSettings(path.toStdString(), false);
    child->ShowOutcome(o);
    if (o.code == result::kOk)
        AddRecentFile(path);
}

// Proposes `Doc2.ini` for a document titled `Doc2` that has no path yet. No answer and an empty
// path both end the command without a message.
void CMainFrame::OnSaveAs()
{
    CChildFrame* child = ActiveChild();
    // In the document's folder with its name; a new document by its title.
    const COrvaneDoc& current = child->Doc();
    FileRequest request{true, FileKind::kSettings};
    request.start =
        current.PathName().isEmpty() ? current.Title() + QStringLiteral(".ini") : current.PathName();
    const std::optional<QString> path = AskForFile(this, request);
    if (!path || path->isEmpty())
        return;
    const Outcome o = child->Doc().Session().SaveSettings(path->toStdString(), true);
    child->ShowOutcome(o);
    if (o.code == result::kOk)
        AddRecentFile(*path);
}

// Saves data as CSV, for all channels or for the one the panel shows; without a panel, channel 0
// is passed.
void CMainFrame::OnSaveData(bool all_channels)
{
    CChildFrame* child = ActiveChild();
    const std::optional<QString> path = AskForFile(this, FileRequest{true, FileKind::kDataCsv});
    if (!path || path->isEmpty())
        return;
    const int channel = child->Panel() ? child->Panel()->ShownChannel() : 0;
    child->ShowOutcome(child->Doc().Session().SaveData(path->toStdString(), all_channels, channel, true));
}

// Stores the choice for the next start; texts already shown are not changed here. sync() comes
// before the box, so the choice is written out while the box still waits.
void CMainFrame::OnLanguage(int lcid)
{
    Profile().setValue(QStringLiteral("Language/LCID"), lcid);
    Profile().sync();
    ShowMessageBox(this, Text(text::kRestartNotice), Text(text::kConfirmation), BoxIcon::kNone);
    emit LanguageChosen(lcid);
    // The click has already changed the chosen item's tick; this sets both language ticks from
    // display_language again, which is not changed here.
    UpdateCommandStates();
}

void CMainFrame::OnAbout()
{
    CAboutDlg about(this);
    RunModal(about);
}

// The dialog puts accepted choices into the shared printer object itself, so nothing has to be
// copied back.
void CMainFrame::OnPrinterSetup()
{
    QPrinter& printer = SharedPrinter();
    QPrintDialog dialog(&printer, this);
    RunModal(dialog);
}

} // namespace orvane
