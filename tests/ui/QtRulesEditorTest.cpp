/*
 * Drives the rules window through its widgets and checks what ends up in the stored JSON text. The
 * fixture gives the editor three hooks: one reads the text, one stores a new text or returns the
 * reason it was refused, and one names the rules that are true now. Ticks, the form and removal
 * all write through the store hook, and the tests parse the text again to see the result. Stored
 * text and live ids can be changed behind the editor's back, as another process might.
 */
#include "qt/QtRulesEditor.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace owl {
namespace {

// The rules window over a stored list kept here, as the controller's hooks keep it in the preferences.
class QtRulesEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.open({[this] { return stored; },
                     [this](const std::string& text) -> std::optional<std::string> {
                         RulesRead read = parseRules(text);
                         // Only text that is not a list at all is refused, with its first problem
                         // as the message; nullopt means it was stored. An entry that cannot be
                         // read does not block the rest.
                         if (read.notAList) {
                             return read.problems.front();
                         }
                         stored = text;
                         ++stores;
                         return std::nullopt;
                     },
                     [this] { return live; }});
    }
    std::vector<Rule> rules() const { return parseRules(stored).rules; }
    QString row(int index, int column) const { return editor.list()->topLevelItem(index)->text(column); }

    // The first rule leaves out "enabled" and shows up ticked; the second is switched off
    // explicitly.
    std::string stored =
        R"([{"id":"sync","kind":"program","pattern":"rsync"},{"id":"ac","kind":"power","enabled":false}])";
    std::vector<std::string> live = {"sync"};
    // Counts accepted writes only, so a refused save leaves it unchanged.
    int stores = 0;
    QtRulesEditor editor;
};

TEST_F(QtRulesEditorTest, ListsEachRuleTickedWithItsLiveMark) {
    ASSERT_NE(editor.window(), nullptr);
    EXPECT_EQ(editor.window()->windowTitle(), "Owlstay");
    ASSERT_EQ(editor.list()->topLevelItemCount(), 2);
    EXPECT_EQ(row(0, 0), "While rsync runs");
    EXPECT_EQ(row(0, 1), "\u25CF true now");
    EXPECT_EQ(editor.list()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(row(1, 1), "off");
    EXPECT_EQ(editor.list()->topLevelItem(1)->checkState(0), Qt::Unchecked);

    // A tick is stored at once, once Qt is done with the item.
    editor.list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The write is queued and not made inside the item's change signal, so it needs a turn of the
    // event loop before it can be seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rules()[1].enabled);

    // Made to the list as stored now: a rule added meanwhile by the command stays, and an entry this
    // version cannot read is written back as it was.
    stored = R"([{"id":"sync","kind":"program","pattern":"rsync"},{"id":"ac","kind":"power"},)"
             R"({"id":"new","kind":"display"},{"id":"odd","kind":"weather"}])";
    editor.list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rules()[0].enabled);
    // Four entries are stored but three parse as rules; the "weather" one is looked for in the raw
    // text below.
    ASSERT_EQ(rules().size(), 3u);
    EXPECT_EQ(rules()[2].id, "new");
    EXPECT_NE(stored.find(R"({"id":"odd","kind":"weather"})"), std::string::npos) << stored;
    live = {};
    editor.reload();
    // The rule is enabled by now, so the mark is neither "off" nor "true now" but blank.
    EXPECT_EQ(row(1, 1), "");
}

TEST_F(QtRulesEditorTest, AddsEditsAndRemovesAndRefusesWhatTheAppWould) {
    editor.add();
    RuleForm& form = *editor.form();
    ASSERT_TRUE(form.isVisible());
    // Relies on the box listing the kinds in the order of the RuleKind values.
    form.kind->setCurrentIndex(static_cast<int>(RuleKind::hours));
    form.from->setTime(QTime(17, 0));
    form.to->setTime(QTime(9, 0));
    form.save->click();
    EXPECT_TRUE(form.problem->isVisible());
    EXPECT_TRUE(form.problem->text().startsWith("The window 17:00-09:00 ends before it starts"))
        << form.problem->text().toStdString();
    EXPECT_EQ(stores, 0) << "nothing stored";
    form.from->setTime(QTime(8, 30));
    form.to->setTime(QTime(12, 0));
    form.days[0]->setChecked(true); // Sunday too
    form.quietMinutes->setValue(5);
    form.save->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(rules().size(), 3u);
    EXPECT_EQ(rules()[2].id, "hours");
    EXPECT_EQ(rules()[2].from, 8 * 60 + 30);
    // Bit 0 is Sunday, so 0x3f is Sunday to Friday: the form came with Monday to Friday ticked
    // (0x3e), and the test added bit 0. Times are kept in minutes, 08:30 being 510, and the quiet
    // time in seconds, so 5 minutes become 300.
    EXPECT_EQ(rules()[2].days, 0x3f);
    EXPECT_EQ(rules()[2].quiet, 300);
    EXPECT_EQ(row(2, 0).toStdString(), "From 08:30 to 12:00 on Mon, Tue, Wed, Thu, Fri, Sun");

    // An empty program name is refused; the edited rule keeps its id and its tick.
    editor.list()->setCurrentItem(editor.list()->topLevelItem(0));
    editor.edit();
    EXPECT_EQ(form.pattern->text(), "rsync");
    // Blanks alone count as no name.
    form.pattern->setText("  ");
    form.save->click();
    EXPECT_TRUE(form.problem->text().startsWith("A program rule needs"))
        << form.problem->text().toStdString();
    form.pattern->setText("*train.py*");
    form.commandLine->setChecked(true);
    form.save->click();
    EXPECT_EQ(rules()[0].id, "sync");
    EXPECT_EQ(rules()[0].pattern, "*train.py*");
    EXPECT_TRUE(rules()[0].commandLine);
    // The stored entry names no quiet time, so 600 seconds is the default it was read with, and it
    // survives a trip through the form.
    EXPECT_EQ(rules()[0].quiet, 600) << "the quiet time untouched";

    // Removing the middle of three rules shows that the selected one goes: "hours" moves up from
    // index 2 to 1.
    editor.list()->setCurrentItem(editor.list()->topLevelItem(1));
    editor.removeSelected();
    ASSERT_EQ(rules().size(), 2u);
    EXPECT_EQ(rules()[1].id, "hours");
}

} // namespace
} // namespace owl
