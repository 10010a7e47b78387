#include "qt/QtRulesEditor.h"

#include "base/Names.h"
#include "base/Translation.h"
#include "ui/Copy.h"

#include <QColor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace owl {

namespace {

// The window's words: the kinds as a person picks them, in the order of RuleKind.
const char* const kindTitles[] = {mark("While a program runs"), mark("While on external power"),
                                  mark("During set hours"), mark("While an external display is connected"),
                                  mark("While media plays")};
// TRANSLATORS: a weekday's short name, as a rule's days list them: "Mon–Fri", "Sat, Sun".
const char* const dayTitles[] = {mark("Sun"), mark("Mon"), mark("Tue"), mark("Wed"),
                                 mark("Thu"), mark("Fri"), mark("Sat")};
constexpr int markEveryMs = 2000;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString capitalised(const std::string& text) {
    QString out = qs(text);
    if (!out.isEmpty()) {
        out[0] = out[0].toUpper();
    }
    return out;
}

QTime timeOf(int minutes) {
    return minutes >= 24 * 60 ? QTime(23, 59) : QTime(minutes / 60, minutes % 60);
}

int endMinutesOf(const QTime& time) {
    // 23:59 as an end is the end of the day.
    return time == QTime(23, 59) ? 24 * 60 : time.hour() * 60 + time.minute();
}

} // namespace

RuleForm::RuleForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(qs(Names::display));
    kind = new QComboBox;
    for (const char* title : kindTitles) {
        kind->addItem(qs(owl::tr(title)));
    }

    details_ = new QStackedWidget;
    auto* program = new QWidget;
    auto* programLayout = new QFormLayout(program);
    pattern = new QLineEdit;
    pattern->setPlaceholderText(QStringLiteral("rsync"));
    commandLine = new QCheckBox(qs(owl::tr("Match the whole command line (a pattern like *train.py*)")));
    programLayout->addRow(qs(owl::tr("Program:")), pattern);
    programLayout->addRow(QString(), commandLine);
    details_->addWidget(program);
    details_->addWidget(new QLabel(qs(owl::tr("While the charger or a dock powers the computer."))));
    auto* hours = new QWidget;
    auto* hoursLayout = new QFormLayout(hours);
    from = new QTimeEdit;
    to = new QTimeEdit;
    for (QTimeEdit* edit : {from, to}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    }
    auto* window = new QHBoxLayout;
    window->addWidget(from);
    // TRANSLATORS: between the two times of a window of hours: "From: 09:00 to 17:00".
    window->addWidget(new QLabel(qs(owl::tr("to"))));
    window->addWidget(to);
    // TRANSLATORS: the start of a window of hours: "From: 09:00 to 17:00".
    hoursLayout->addRow(qs(owl::tr("From:")), window);
    auto* week = new QHBoxLayout;
    // Monday first, as a week is read; kept Sunday first.
    for (int d = 1; d <= 7; ++d) {
        days[static_cast<std::size_t>(d % 7)] = new QCheckBox(qs(owl::tr(dayTitles[d % 7])));
        week->addWidget(days[static_cast<std::size_t>(d % 7)]);
    }
    // TRANSLATORS: before the weekdays a window of hours keeps.
    hoursLayout->addRow(qs(owl::tr("On:")), week);
    details_->addWidget(hours);
    details_->addWidget(new QLabel(qs(owl::tr("While a monitor other than the built-in screen is on."))));
    auto* media = new QWidget;
    auto* mediaLayout = new QVBoxLayout(media);
    mediaLayout->addWidget(new QLabel(qs(owl::tr("While a media player of this session plays."))));
    remote = new QCheckBox(qs(owl::tr("Also a phone's player (KDE Connect, GSConnect)")));
    mediaLayout->addWidget(remote);
    details_->addWidget(media);
    QObject::connect(kind, &QComboBox::currentIndexChanged, details_, &QStackedWidget::setCurrentIndex);

    quietMinutes = new QSpinBox;
    quietMinutes->setRange(0, static_cast<int>(Limits::longestQuiet / 60));
    // TRANSLATORS: after the number of minutes a rule keeps awake once its condition ends: "10 min".
    quietMinutes->setSuffix(qs(owl::tr(" min")));
    QObject::connect(quietMinutes, &QSpinBox::valueChanged, this,
                     [this](int minutes) { quietSeconds_ = minutes * 60.0; });

    problem = new QLabel;
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #B3261E"));
    problem->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    save = buttons->button(QDialogButtonBox::Save);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(qs(owl::tr("Keep awake:")), kind);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(details_);
    auto* quiet = new QFormLayout;
    quiet->addRow(qs(owl::tr("Then stay awake for:")), quietMinutes);
    layout->addLayout(quiet);
    layout->addWidget(problem);
    layout->addWidget(buttons);
}

void RuleForm::show(const Rule& rule) {
    id_ = rule.id;
    enabled_ = rule.enabled;
    kind->setCurrentIndex(static_cast<int>(rule.kind));
    details_->setCurrentIndex(static_cast<int>(rule.kind));
    pattern->setText(qs(rule.pattern));
    commandLine->setChecked(rule.commandLine);
    from->setTime(timeOf(rule.from));
    to->setTime(timeOf(rule.to));
    for (int d = 0; d < 7; ++d) {
        days[static_cast<std::size_t>(d)]->setChecked((rule.days & (1u << d)) != 0);
    }
    remote->setChecked(rule.remote);
    quietMinutes->setValue(static_cast<int>(rule.quiet / 60));
    quietSeconds_ = rule.quiet;
    refuse({});
    QDialog::show();
    raise();
}

Rule RuleForm::rule() const {
    Rule rule;
    rule.id = id_;
    rule.enabled = enabled_;
    rule.kind = static_cast<RuleKind>(std::clamp(kind->currentIndex(), 0, 4));
    rule.pattern = pattern->text().trimmed().toStdString();
    rule.commandLine = commandLine->isChecked();
    rule.from = from->time().hour() * 60 + from->time().minute();
    rule.to = endMinutesOf(to->time());
    rule.days = 0;
    for (int d = 0; d < 7; ++d) {
        if (days[static_cast<std::size_t>(d)]->isChecked()) {
            rule.days |= static_cast<std::uint8_t>(1u << d);
        }
    }
    rule.remote = remote->isChecked();
    rule.quiet = quietSeconds_;
    return rule;
}

void RuleForm::refuse(const QString& why) {
    problem->setText(why);
    problem->setVisible(!why.isEmpty());
}

QtRulesEditor::~QtRulesEditor() {
    delete window_;
}

void QtRulesEditor::build() {
    window_ = new QDialog;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(qs(Names::display));
    window_->setMinimumWidth(460);

    auto* heading = new QLabel(qs(Copy::keepAwakeAutomatically));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* hint =
        new QLabel(qs(owl::tr("Each rule keeps this computer awake while it is true, as a session's hold "
                              "does. The guards still end keeping awake.")));
    hint->setWordWrap(true);

    list_ = new QTreeWidget;
    list_->setColumnCount(2);
    // TRANSLATORS: the rules window's first column: each rule.
    const QString ruleColumn = qs(owl::tr("Rule"));
    // TRANSLATORS: the rules window's second column: whether a rule's condition holds now.
    list_->setHeaderLabels({ruleColumn, qs(owl::tr("Now"))});
    list_->setRootIsDecorated(false);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    QObject::connect(list_, &QTreeWidget::itemChanged, window_, [this](QTreeWidgetItem* item, int column) {
        const int row = list_->indexOfTopLevelItem(item);
        if (filling_ || column != 0 || row < 0 || row >= static_cast<int>(rules_.size())) {
            return;
        }
        const std::string id = rules_[static_cast<std::size_t>(row)].id;
        const bool on = item->checkState(0) == Qt::Checked;
        // After Qt is done with the item: storing fills the list anew, which deletes it.
        QTimer::singleShot(0, window_, [this, id, on] {
            change([&](std::vector<Rule>& rules) {
                const auto at =
                    std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; });
                if (at != rules.end()) {
                    at->enabled = on;
                }
                return QString();
            });
        });
    });
    QObject::connect(list_, &QTreeWidget::itemDoubleClicked, window_, [this] { edit(); });

    problem_ = new QLabel;
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #B3261E"));
    problem_->hide();

    // TRANSLATORS: buttons of the rules window, for a rule.
    auto* add = new QPushButton(qs(owl::tr("Add\u2026")));
    auto* edit = new QPushButton(qs(owl::tr("Edit\u2026")));
    auto* remove = new QPushButton(qs(owl::tr("Remove")));
    auto* done = new QPushButton(qs(owl::tr("Done")));
    QObject::connect(add, &QPushButton::clicked, window_, [this] { this->add(); });
    QObject::connect(edit, &QPushButton::clicked, window_, [this] { this->edit(); });
    QObject::connect(remove, &QPushButton::clicked, window_, [this] { removeSelected(); });
    QObject::connect(done, &QPushButton::clicked, window_, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(done);

    auto* layout = new QVBoxLayout(window_);
    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addWidget(list_);
    layout->addWidget(problem_);
    layout->addLayout(buttons);

    form_ = new RuleForm(window_);
    QObject::connect(form_->save, &QPushButton::clicked, window_, [this] { saveForm(); });

    // The "true now" marks follow the polls while the window is open.
    marks_ = new QTimer(window_);
    marks_->setInterval(markEveryMs);
    QObject::connect(marks_, &QTimer::timeout, window_, [this] { refreshMarks(); });
    marks_->start();
}

void QtRulesEditor::open(RulesEditorHooks hooks) {
    hooks_ = std::move(hooks);
    if (!window_) {
        build();
    }
    reload();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtRulesEditor::reload() {
    RulesRead read = parseRules(hooks_.stored ? hooks_.stored() : std::string(), Audience::person);
    rules_ = std::move(read.rules);
    // TRANSLATORS: %s is why a stored rule is left out ("rule rsync: the pattern is longer than 256 bytes").
    problem_->setText(read.problems.empty() ? QString()
                                            : qs(fill(owl::tr("Skipped: %s"), {read.problems.front()})));
    problem_->setVisible(!read.problems.empty());
    filling_ = true;
    const int selected = list_->currentIndex().row();
    list_->clear();
    for (const Rule& rule : rules_) {
        auto* item = new QTreeWidgetItem(list_, {qs(shownRuleTitle(rule)), QString()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, rule.enabled ? Qt::Checked : Qt::Unchecked);
    }
    if (selected >= 0 && selected < list_->topLevelItemCount()) {
        list_->setCurrentItem(list_->topLevelItem(selected));
    }
    filling_ = false;
    refreshMarks();
}

void QtRulesEditor::refreshMarks() {
    if (!list_) {
        return;
    }
    const std::vector<std::string> live = hooks_.trueNow ? hooks_.trueNow() : std::vector<std::string>{};
    filling_ = true;
    for (int row = 0; row < list_->topLevelItemCount() && row < static_cast<int>(rules_.size()); ++row) {
        const Rule& rule = rules_[static_cast<std::size_t>(row)];
        const bool now = std::find(live.begin(), live.end(), rule.id) != live.end();
        QTreeWidgetItem* item = list_->topLevelItem(row);
        // TRANSLATORS: in the rules window's "Now" column: the rule is switched off.
        const QString off = qs(owl::tr("off"));
        // TRANSLATORS: in the rules window's "Now" column: the rule's condition holds now.
        const QString trueNow = qs(owl::tr("\u25CF true now"));
        item->setText(1, !rule.enabled ? off : now ? trueNow : QString());
        item->setForeground(1, now && rule.enabled ? QColor(0x1E, 0x7B, 0x34)
                                                   : list_->palette().color(QPalette::Text));
    }
    filling_ = false;
}

QString QtRulesEditor::change(const std::function<QString(std::vector<Rule>&)>& edit) {
    // Made to the stored list as it is now, so what the command changed meanwhile stays, and entries
    // this version cannot read are written back as they were.
    RulesRead read = parseRules(hooks_.stored ? hooks_.stored() : std::string(), Audience::person);
    QString refused = read.notAList ? qs(read.problems.front()) : edit(read.rules);
    if (refused.isEmpty()) {
        const std::optional<std::string> error =
            hooks_.store ? hooks_.store(rulesText(read.rules, read.refused))
                         : std::optional<std::string>(owl::tr("the rules can't be saved here"));
        refused = error ? qs(*error) : QString();
    }
    reload();
    if (!refused.isEmpty()) {
        problem_->setText(refused);
        problem_->show();
    }
    return refused;
}

void QtRulesEditor::add() {
    Rule rule;
    rule.days = 0x3e;
    rule.from = 9 * 60;
    rule.to = 17 * 60;
    showForm(rule, true);
}

void QtRulesEditor::edit() {
    const int row = list_->currentIndex().row();
    if (row >= 0 && row < static_cast<int>(rules_.size())) {
        showForm(rules_[static_cast<std::size_t>(row)], false);
    }
}

void QtRulesEditor::removeSelected() {
    const int row = list_->currentIndex().row();
    if (row < 0 || row >= static_cast<int>(rules_.size())) {
        return;
    }
    const std::string id = rules_[static_cast<std::size_t>(row)].id;
    change([&](std::vector<Rule>& rules) {
        std::erase_if(rules, [&](const Rule& r) { return r.id == id; });
        return QString();
    });
}

void QtRulesEditor::showForm(const Rule& rule, bool adding) {
    adding_ = adding;
    editing_ = rule.id;
    form_->show(rule);
}

void QtRulesEditor::saveForm() {
    Rule rule = form_->rule();
    // Judged as the app judges a stored rule, with its words.
    if (const auto why = ruleRefusal(rule, Audience::person)) {
        form_->refuse(capitalised(*why));
        return;
    }
    const QString refused = change([&](std::vector<Rule>& rules) {
        if (adding_) {
            rule.id = freshRuleId(rule, rules);
            rules.push_back(rule);
            return QString();
        }
        const auto at =
            std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == editing_; });
        if (at == rules.end()) {
            return qs(owl::tr("This rule was removed meanwhile."));
        }
        rule.enabled = at->enabled; // its tick as it stands now, not as the form opened
        *at = rule;
        return QString();
    });
    if (!refused.isEmpty()) {
        form_->refuse(refused);
        return;
    }
    form_->hide();
}

} // namespace owl
