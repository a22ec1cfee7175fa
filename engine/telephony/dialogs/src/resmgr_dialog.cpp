// The resource manager dialog: every resource of the selected type with its
// device name, owning task and state; the reset of a scripts' device goes
// to the engine thread, the command dialogs open free trunks and media.
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include "command_dialogs.h"
#include "rmdialogs/rmdialogs.h"
#include "settings/settings.h"
#include "velim/enum_names.h"

namespace {

// 30 rows are filled in view, 31 or more with the list hidden, which saves repainting it for each
// added row.
constexpr int kHideWhileFillingRows = 30;

// Keeps m_rows and the tree widget in the same order, so that the position of the current item is
// also the index of its ResRow. Refresh rebuilds both, and runs after a type change, a button
// click, a timer tick, a reset or a closed command dialog. UpdateButtons then derives the two
// action buttons from the selected row.
class ResMgrDialog : public QDialog {
 public:
  ResMgrDialog(QWidget* owner, ScriptDevLookup lookup, ResetRequest reset)
      : QDialog(owner), m_lookup(std::move(lookup)), m_reset(std::move(reset)) {
    setWindowTitle("Velim Resource Manager");
    auto* grid = new QGridLayout(this);
    m_type = new QComboBox(this);
    m_type->setObjectName("1108");
    auto* label = new QLabel("Resource &Type:", this);
    label->setBuddy(m_type);
    // Relies on the enum values from Trunk to Conf being consecutive. Each value is stored as item
    // data, which Type() reads back, so the shown text can change freely.
    for (int t = RESTYPE_Trunk; t <= RESTYPE_Conf; ++t)
      m_type->addItem(StripPrefix(ResTypeToStr(static_cast<RESTYPE>(t))), t);
    m_list = new QTreeWidget(this);
    m_list->setObjectName("1014");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({"Index", "Name", "Task", "State"});
    m_commands = Button("1096", "Co&mmands...");
    m_resetButton = Button("1098", "R&eset");
    auto* refresh = Button("1036", "&Refresh");
    auto* close = Button("1", "&Close");
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(m_list, 1, 0, 1, 4);
    grid->addWidget(m_commands, 2, 0);
    grid->addWidget(m_resetButton, 2, 1);
    grid->addWidget(refresh, 2, 2);
    grid->addWidget(close, 2, 3);
    // The zero timer lets the combo box finish its own handling before the list is rebuilt from
    // the event loop; with this as context, the call is dropped if the dialog is destroyed first.
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { Refresh(); }); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_resetButton, &QPushButton::clicked, this, [this] { ResetSelected(); });
    connect(m_commands, &QPushButton::clicked, this, [this] { OpenCommands(); });
    // The setting counts tenths of a second: 25 gives a timer of 2500 ms, and zero or less leaves
    // automatic refresh off.
    const int tenths = setting_int(setting_row::GUI_AutoRefresh);
    if (tenths > 0) {
      m_timer.setObjectName("autorefresh");
      connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
      m_timer.start(tenths * 100);
    }
    Refresh();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    // The scroll bar's size hint is subtracted even while the bar is hidden, so the columns still
    // fit when it appears.
    const auto widths = resmgr_column_widths(m_list->width(), m_list->verticalScrollBar()->sizeHint().width());
    for (int c = 0; c < 4; ++c) m_list->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  }

 private:
  QPushButton* Button(const char* id, const char* text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(id);
    b->setAutoDefault(false);
    return b;
  }

  RESTYPE Type() const { return static_cast<RESTYPE>(m_type->currentData().toInt()); }

  // The pointer leads into m_rows and is valid only until the next Refresh. The bounds test
  // matters during a refill, when the tree and m_rows can differ in length.
  const ResRow* Selected() const {
    const int n = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    return n >= 0 && n < static_cast<int>(m_rows.size()) ? &m_rows[static_cast<std::size_t>(n)] : nullptr;
  }

  void Refresh() {
    const ResRow* old = Selected();
    // The index is copied out because the assignment to m_rows below invalidates old. Without a
    // selection it is 0, which selects the first row; if the kept index is 5 and the new type has
    // 2 devices, no row matches.
    const int keep = old ? old->index : 0;
    m_rows = resmgr_rows(Type(), m_lookup);
    const bool hide = m_rows.size() > kHideWhileFillingRows;
    if (hide) m_list->hide();
    m_list->clear();
    for (const ResRow& r : m_rows) {
      auto* item = new QTreeWidgetItem(m_list, {QString::number(r.index), QString::fromStdString(r.name),
                                                QString::fromStdString(r.task), QString::fromStdString(r.state)});
      if (r.index == keep) m_list->setCurrentItem(item);
    }
    if (hide) m_list->show();
    // Selection signals may have fired halfway through the refill, so the buttons are set again
    // from the finished list.
    UpdateButtons();
  }

  void UpdateButtons() {
    const ResButtons b = resmgr_buttons(Selected());
    m_resetButton->setEnabled(b.reset);
    m_commands->setEnabled(b.commands);
  }

  void ResetSelected() {
    if (const ResRow* r = Selected()) m_reset(Type(), r->index);
    Refresh();
  }

  void OpenCommands() {
    const ResRow* r = Selected();
    if (!r) return;
    // The copy is needed because the command dialog runs its own event loop: the refresh timer can
    // fire inside it and replace m_rows, leaving r dangling.
    const int index = r->index;
    if (Type() == RESTYPE_Trunk)
      resmgr_trunk_commands(this, index);
    else if (Type() == RESTYPE_Media)
      resmgr_media_commands(this, index);
    // The resource may have changed while its command dialog was open.
    Refresh();
  }

  ScriptDevLookup m_lookup;
  ResetRequest m_reset;
  QComboBox* m_type;
  QTreeWidget* m_list;
  QPushButton* m_commands;
  QPushButton* m_resetButton;
  QTimer m_timer;
  std::vector<ResRow> m_rows;
};

}  // namespace

std::unique_ptr<QDialog> make_resmgr_dialog(QWidget* owner, ScriptDevLookup lookup, ResetRequest reset) {
  return std::make_unique<ResMgrDialog>(owner, std::move(lookup), std::move(reset));
}
