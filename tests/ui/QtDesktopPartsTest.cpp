/*
 * Checks the pasteboard, the credits markup and the about window against real Qt objects. The
 * markup builder is tested alone on a table first, and the window test then compares its credits
 * label with that builder's output. The window test runs through a whole life: show, show again,
 * close, deletion, and a show after that.
 */
#include "base/Names.h"
#include "qt/QtAboutPanel.h"
#include "qt/QtPasteboard.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace owl {
namespace {

TEST(QtPasteboard, ReplacesTheClipboardWithPlainText) {
    QGuiApplication::clipboard()->setText("something older");
    QtPasteboard pasteboard;
    pasteboard.setText("owlstay on 4h");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "owlstay on 4h");
}

TEST(CreditsHtml, LinksTheAddressAndEscapesTheRest) {
    struct Case {
        std::string credits;
        std::string link;
        QString html;
    };
    // The link is given unescaped and comes out escaped in two places, the href and the visible
    // text: each & and each quote in the second case becomes an entity in both. A link that the
    // credits don't contain adds no anchor.
    const Case cases[] = {
        {"Made by A & B. https://x.example", "https://x.example",
         "Made by A &amp; B. <a href=\"https://x.example\">https://x.example</a>"},
        {"See https://x.example?a=1&b=\"2\" now", "https://x.example?a=1&b=\"2\"",
         "See <a "
         "href=\"https://x.example?a=1&amp;b=&quot;2&quot;\">https://x.example?a=1&amp;b=&quot;2&quot;</a> "
         "now"},
        {"Made by <b>", "https://missing.example", "Made by &lt;b&gt;"},
        {"No link", "", "No link"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(creditsHtml(c.credits, c.link), c.html) << c.credits;
    }
}

TEST(QtAboutPanel, ShowsNameVersionAndLinkedCreditsInOneWindow) {
    QtAboutPanel panel;
    const std::string site(Names::site);
    const std::string credits = "Made by Someone. " + site;
    panel.show(credits, site);
    QDialog* window = panel.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle().toStdString(), "About " + std::string(Names::display));

    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8(Names::display.data(), Names::display.size())));
    EXPECT_TRUE(texts.contains("Version " + QString::fromUtf8(Names::version.data(), Names::version.size())));
    ASSERT_NE(panel.creditsLabel(), nullptr);
    EXPECT_EQ(panel.creditsLabel()->text(), creditsHtml(credits, site));
    EXPECT_TRUE(panel.creditsLabel()->openExternalLinks());

    // A second show reuses the window.
    panel.show(credits, site);
    EXPECT_EQ(panel.window(), window);
    window->close();
    // A deferred delete waits for an event loop and none runs here, so it is carried out by hand.
    // The panel must then answer null instead of the deleted window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.window(), nullptr);
    panel.show(credits, site);
    EXPECT_NE(panel.window(), nullptr);
}

} // namespace
} // namespace owl
