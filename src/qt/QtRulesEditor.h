#pragma once

#include "logic/Rules.h"
#include "platform/RulesEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <functional>

namespace owl {

// The form for one rule: its kind, what it looks at, its quiet time. Reads back the rule it shows;
// ruleRefusal judges it as ruleFromJson does, so the window refuses what the app would. Not modal: saving
// goes through the window that opened it.
class RuleForm final : public QDialog {
public:
    explicit RuleForm(QWidget* parent);
    // Shows rule (its id kept as it is).
    void show(const Rule& rule);
    // The rule as the fields say now.
    Rule rule() const;
    // Says why the rule cannot be kept; empty hides the line.
    void refuse(const QString& why);

    QComboBox* kind = nullptr;
    QLineEdit* pattern = nullptr;
    QCheckBox* commandLine = nullptr;
    QTimeEdit* from = nullptr;
    QTimeEdit* to = nullptr;
    std::array<QCheckBox*, 7> days{}; // Sunday first, as the rule keeps them
    QCheckBox* remote = nullptr;
    QSpinBox* quietMinutes = nullptr;
    QLabel* problem = nullptr;
    QPushButton* save = nullptr;

private:
    QStackedWidget* details_ = nullptr;
    std::string id_;
    bool enabled_ = true;
    double quietSeconds_ = 600; // kept to the second when the minutes are not touched
};

// The rules window: each rule with its tick and a live "true now" mark, and Add…, Edit…, Remove.
// Every change is stored at once through the hooks; one window at a time. Needs a QApplication.
class QtRulesEditor final : public RulesEditor {
public:
    QtRulesEditor() = default;
    ~QtRulesEditor() override;
    QtRulesEditor(const QtRulesEditor&) = delete;
    QtRulesEditor& operator=(const QtRulesEditor&) = delete;

    void open(RulesEditorHooks hooks) override;

    // The window and its parts while it exists, for tests and pictures.
    QDialog* window() const { return window_; }
    QTreeWidget* list() const { return list_; }
    QLabel* problem() const { return problem_; }
    RuleForm* form() const { return form_; }
    // Opens the form for a new rule, or for the selected one.
    void add();
    void edit();
    void removeSelected();
    // Reads the stored rules and the live marks again.
    void reload();

private:
    void build();
    void refreshMarks();
    // Applies edit to the stored rules as they are now and stores them; the reason it was refused
    // (edit's own, or the store's), empty when stored.
    QString change(const std::function<QString(std::vector<Rule>&)>& edit);
    // Shows the form for rule: a new one, or the one with that id.
    void showForm(const Rule& rule, bool adding);
    // The form's rule replaces the one edited, or joins the list; the form closes once it is stored.
    void saveForm();

    RulesEditorHooks hooks_;
    std::vector<Rule> rules_;
    QPointer<QDialog> window_;
    QPointer<QTreeWidget> list_;
    QPointer<QLabel> problem_;
    QPointer<RuleForm> form_;
    QPointer<QTimer> marks_;
    bool filling_ = false;
    bool adding_ = false;
    std::string editing_;
};

} // namespace owl
