/*
 * Draws glyphs, notices, menus, the setup and rules windows and alerts into PNG files, using the
 * drawing code and widgets the app itself uses but with made-up state. A single Writer passes
 * through the render functions: it saves images, remembers failures and gathers the texts that did
 * not fit, which go to clipped.txt at the end. Helpers lay out in points on canvases that carry a
 * device pixel ratio, so the same coordinates serve at 1x and 2x. Fonts and widgets need the
 * QApplication, so that must exist before renderSnapshots runs.
 */
#include "qt/SnapshotRenderer.h"

#include "base/Names.h"
#include "base/Translation.h"
#include "install/Mover.h"
#include "install/SetupCards.h"
#include "install/Uninstaller.h"
#include "linux/BundleInfo.h"
#include "linux/LocaleTime.h"
#include "logic/Durations.h"
#include "platform/AboutPanel.h"
#include "platform/Pasteboard.h"
#include "platform/StatusItem.h"
#include "qt/ClipCheck.h"
#include "qt/GlyphPainter.h"
#include "qt/NoticeView.h"
#include "qt/QtAlerts.h"
#include "qt/QtAppShell.h"
#include "qt/QtMenuMirror.h"
#include "qt/QtNoticePanel.h"
#include "qt/QtRulesEditor.h"
#include "qt/QtSetupView.h"
#include "ui/Copy.h"
#include "ui/HudLayout.h"
#include "ui/LoginSwitch.h"
#include "ui/MenuBar.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace owl {

namespace {

// Pixels per point for notices, the glyph sheet and framed windows. Sizes elsewhere are in points,
// so a 24-point bar becomes 48 pixels tall.
constexpr double pictureScale = 2;
constexpr double menuBarHeight = 24;

// Writes the PNGs and remembers whether any failed.
class Writer {
public:
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // a second run writes into the same place. A failure is kept in failed_ for the caller to
    // check, since a constructor has no result.
    explicit Writer(QString folder) : folder_(std::move(folder)) {
        if (!QDir().mkpath(folder_)) {
            std::fprintf(stderr, "snapshot: cannot create %s\n", folder_.toLocal8Bit().constData());
            failed_ = true;
        }
    }
    // A failed picture is reported and remembered, but the run goes on, so one bad file does not
    // cost the others. Written paths go to stdout and errors to stderr, which lets a script read
    // the list of files.
    void save(const QString& name, const QImage& image) {
        const QString path = QDir(folder_).filePath(name + ".png");
        // A null image, such as a canvas with no width or a grab of nothing, counts as a failure
        // just like a write error.
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "snapshot: cannot write %s\n", path.toLocal8Bit().constData());
            failed_ = true;
            return;
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
    }
    bool failed() const { return failed_; }

    // Notes every text the laid-out window cuts off (a longer language shows here first).
    void checkClipping(const QWidget& window, const QString& name) { clipped_ << clippedTexts(window, name); }
    // Clipped lines are kept apart from failed_: a text that is cut is listed but does not change
    // the exit status.
    void noteClipped(const QString& line) { clipped_ << line; }
    // clipped.txt: one line per cut text, empty when every text had room.
    void writeClipped() {
        // Truncate drops the list of an earlier run. The file is created even when there is
        // nothing to list, so an empty file means the check ran and found nothing.
        QFile file(QDir(folder_).filePath("clipped.txt"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "snapshot: cannot write %s\n", file.fileName().toLocal8Bit().constData());
            failed_ = true;
            return;
        }
        for (const QString& line : clipped_) {
            file.write((line + "\n").toUtf8());
            std::fprintf(stderr, "snapshot: clipped %s\n", line.toLocal8Bit().constData());
        }
    }

private:
    QString folder_;
    bool failed_ = false;
    // Filled while pictures are drawn and written out once by writeClipped, so that call has to
    // come after the last check.
    QStringList clipped_;
};

// Takes width and height in points and allocates pixels: 100 by 24 at scale 2 gives 200 by 48.
// Setting the device pixel ratio afterwards makes a QPainter on the image work in points again, so
// callers must not multiply by the scale themselves.
QImage canvas(double width, double height, double scale, const QColor& fill = Qt::transparent) {
    QImage image(qRound(width * scale), qRound(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    image.setDevicePixelRatio(scale);
    return image;
}

// A template glyph tinted the way a light or dark menu bar shows it.
QImage tinted(const QImage& mask, const QColor& color) {
    // QImage shares its pixels until one copy is written to, so painting on out leaves the
    // caller's mask as it was.
    QImage out = mask;
    QPainter painter(&out);
    // SourceIn keeps the fill colour just where the mask has alpha and multiplies the two alphas.
    // A solid mask pixel under ink of alpha 216 ends at 216, and an empty pixel stays transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // width() and height() count pixels while the painter works in points, so on a 2x mask the
    // rectangle reaches past the edges. The painter clips it, and the whole mask is still covered.
    painter.fillRect(QRectF(0, 0, out.width(), out.height()), color);
    return out;
}

// The name goes into the file names. The ink is partly transparent, so some of the background
// shows through the glyph.
struct Bar {
    const char* name;
    QColor background;
    QColor ink;
};
// The order matters: the code below takes bars[0] as the light bar and bars[1] as the dark one,
// and the sheet draws them as its two rows.
const Bar bars[] = {{"light", QColor(0xF2, 0xF2, 0xF4), QColor(0, 0, 0, 216)},
                    {"dark", QColor(0x26, 0x27, 0x2C), QColor(0xFF, 0xFF, 0xFF, 235)}};

// One status item (glyph width + 6) on a menu bar strip.
QImage statusItem(bool awake, double scale, const Bar& bar) {
    // The 6 extra points are 3 on each side, which matches the x offset of 3 where the glyph is
    // drawn. The cells of the sheet and the 3-point inset in the screen pictures follow the same
    // measure.
    const double width = Glyph::size.width + 6;
    QImage image = canvas(width, menuBarHeight, scale, bar.background);
    QPainter painter(&image);
    const QImage glyph = tinted(awake ? GlyphPainter::sun(scale) : GlyphPainter::moon(scale), bar.ink);
    painter.drawImage(QPointF(3, (menuBarHeight - Glyph::size.height) / 2), glyph);
    return image;
}

void renderGlyphs(Writer& out) {
    // Both scales appear in the file names as 1x and 2x. The template pictures saved after the
    // inner loop are the untinted masks.
    for (double scale : {1.0, 2.0}) {
        const QString x = QString::number(int(scale)) + "x";
        for (const Bar& bar : bars) {
            out.save("glyph-sun-" + x + "-" + bar.name, statusItem(true, scale, bar));
            out.save("glyph-moon-" + x + "-" + bar.name, statusItem(false, scale, bar));
        }
        out.save("glyph-sun-template-" + x, GlyphPainter::sun(scale));
        out.save("glyph-moon-template-" + x, GlyphPainter::moon(scale));
    }
    out.save("art-sun", GlyphPainter::sunArt(Glyph::moonlight(), HudLayout::sunArtWidth, 4));
    out.save("art-moon", GlyphPainter::moonArt(Glyph::lavender(), HudLayout::moonArtSize, 4));

    // One sheet: both glyphs on both bars at 2x, then the notice art.
    const double cell = Glyph::size.width + 6;
    // Four cells wide although each row fills two: the remaining space and the extra 110 points
    // hold the notice art. The height is 24 * 2 + 8 = 56 points.
    QImage sheet = canvas(4 * cell + 110, menuBarHeight * 2 + 8, pictureScale, QColor(0x1B, 0x1E, 0x2E));
    QPainter painter(&sheet);
    // Row 0 is the light bar at y 0 and row 1 the dark one at y 32, which leaves an 8-point gap
    // between them.
    for (int row = 0; row < 2; ++row) {
        painter.drawImage(QPointF(0, row * (menuBarHeight + 8)), statusItem(true, pictureScale, bars[row]));
        painter.drawImage(QPointF(cell, row * (menuBarHeight + 8)),
                          statusItem(false, pictureScale, bars[row]));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Translations add up: the next one starts from the sun's origin, not the sheet's, so the moon
    // lands sunArtWidth + 24 to the right of the sun.
    painter.translate(2 * cell + 16, 12);
    GlyphPainter::paintSunArt(painter, Glyph::moonlight(), HudLayout::sunArtWidth);
    painter.translate(HudLayout::sunArtWidth + 24, 0);
    GlyphPainter::paintMoonArt(painter, Glyph::lavender(), HudLayout::moonArtSize);
    // Painting ends before the sheet is saved, so the file gets the finished pixels.
    painter.end();
    out.save("glyphs", sheet);
}

// The name becomes part of the file name and is also compared in renderNotices, so it has to be
// unique and stay in step with that check.
struct Example {
    const char* name;
    std::string title;
    std::string message;
    bool awake;
};

// Sizes a notice from its own texts: both title and message set the body's width, but the number
// of lines comes from the message alone. It starts without a pointer, which the screen pictures
// fill in after placing it.
Notice makeNotice(const QtNoticePanel& measure, const Example& example) {
    Notice notice{example.title, example.message, example.awake, 0, std::nullopt, false};
    const double messageFit = measure.fittingWidth(notice.message, NoticePanel::Text::message);
    notice.width =
        HudLayout::bodyWidth(measure.fittingWidth(notice.title, NoticePanel::Text::title), messageFit);
    notice.lines = HudLayout::messageLines(messageFit);
    return notice;
}

// The canvas stays transparent, so the picture holds the notice alone with no desktop behind it.
QImage noticeImage(const Notice& notice) {
    const QSize size = noticeSize(notice);
    QImage image = canvas(size.width(), size.height(), pictureScale);
    QPainter painter(&image);
    paintNotice(painter, notice);
    return image;
}

// A stand-in desktop: a dusky wallpaper under a menu bar.
void paintDesktop(QPainter& painter, const QRectF& area) {
    // The gradient spans the area passed in rather than the visible part, so a cropped view shows
    // the matching slice of the wider sky.
    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0, QColor(0x5B, 0x6E, 0x9E));
    sky.setColorAt(1, QColor(0xC9, 0x8F, 0x7A));
    painter.fillRect(area, sky);
    painter.fillRect(QRectF(area.left(), area.top(), area.width(), menuBarHeight), bars[0].background);
}

// The top of a 1440-point screen with the notice where the HUD puts it.
QImage onScreen(const Notice& base, std::optional<Rect> anchor) {
    // The first rectangle is the whole screen, the second the part the bar leaves free: it starts
    // at y 24 and is 876 high. The y axis grows downwards.
    const Screen screen{Rect{0, 0, 1440, 900}, Rect{0, menuBarHeight, 1440, 900 - menuBarHeight}};
    Notice notice = base;
    const auto placed = anchor ? HudLayout::placeAnchored(screen, notice.width, *anchor, notice.lines)
                               : HudLayout::placeFree(screen, notice.width, notice.lines);
    // The pointer depends on where the body ended up, so it is copied from the placement into this
    // copy of the notice before painting. The caller's notice stays without one.
    notice.pointer = placed.pointer;
    notice.pointerBelow = placed.pointerBelow;
    // Anchored: the right part of the screen; free: the whole width.
    const QRectF view = anchor ? QRectF(1440 - 720, 0, 720, 140) : QRectF(0, 0, 1440, 180);
    // Both forms come out 1440 pixels wide: 720 points at 2x when anchored, 1440 points at 1x when
    // free.
    QImage image = canvas(view.width(), view.height(), anchor ? pictureScale : 1);
    QPainter painter(&image);
    // Moves the origin so that everything after this is drawn in screen coordinates, with the
    // parts outside the view clipped away.
    painter.translate(-view.left(), -view.top());
    paintDesktop(painter, QRectF(0, 0, 1440, view.bottom()));
    if (anchor) {
        const QImage glyph = tinted(GlyphPainter::moon(pictureScale), bars[0].ink);
        painter.drawImage(QPointF(anchor->x + 3, anchor->y + (anchor->height - Glyph::size.height) / 2),
                          glyph);
    }
    // Added to the shift above, this puts the origin at the body's place on the screen, because
    // paintNotice draws from its own zero point.
    painter.translate(placed.frame.x, placed.frame.y);
    paintNotice(painter, notice);
    return image;
}

// The foot of a 1440 by 900 screen whose dark panel runs along the bottom, as on many Linux desktops:
// the notice stands above the tray icon, its pointer underneath.
QImage onBottomPanel(const Notice& base) {
    // Here the free part starts at y 0 and ends at 876, so the panel takes the lowest 24 points.
    const Screen screen{Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 900 - menuBarHeight}};
    // The icon's cell runs from x 1410 to 1436, 4 points short of the right edge, with its top at
    // y 876.
    const Rect anchor{1440 - 4 - 26, 900 - menuBarHeight, 26, menuBarHeight};
    Notice notice = base;
    const auto placed = HudLayout::placeAnchored(screen, notice.width, anchor, notice.lines);
    notice.pointer = placed.pointer;
    notice.pointerBelow = placed.pointerBelow;
    // Shows the lower right corner, x 720 to 1440 and y 760 to 900, so the panel and the notice
    // above it are both in view.
    const QRectF view(1440 - 720, 900 - 140, 720, 140);
    QImage image = canvas(view.width(), view.height(), pictureScale);
    QPainter painter(&image);
    painter.translate(-view.left(), -view.top());
    QLinearGradient sky(QPointF(0, 0), QPointF(1440, 900));
    sky.setColorAt(0, QColor(0x5B, 0x6E, 0x9E));
    sky.setColorAt(1, QColor(0xC9, 0x8F, 0x7A));
    painter.fillRect(QRectF(0, 0, 1440, 900), sky);
    painter.fillRect(QRectF(0, anchor.y, 1440, menuBarHeight), bars[1].background);
    const QImage glyph = tinted(GlyphPainter::moon(pictureScale), bars[1].ink);
    painter.drawImage(QPointF(anchor.x + 3, anchor.y + (anchor.height - Glyph::size.height) / 2), glyph);
    painter.translate(placed.frame.x, placed.frame.y);
    paintNotice(painter, notice);
    return image;
}

void renderNotices(Writer& out) {
    // Never shown here: it serves to measure texts as the notice panel does.
    QtNoticePanel measure;
    const LocaleTime localTime;
    // A fixed time of day, so the text in the picture does not depend on when the renderer runs.
    // LocaleTime then writes it in the user's own format.
    const QDateTime morning(QDate::currentDate(), QTime(9, 41));
    const std::string time = localTime.shortTime(double(morning.toSecsSinceEpoch()));
    const std::string away = shortDuration(2 * 3600 + 5 * 60);

    // Add new examples at the end: the screen pictures below pick entries 0 and 10 by position,
    // and an insertion before them would silently show another notice.
    const std::vector<Example> examples{
        {"switched-on", std::string(Copy::onTitle), std::string(Copy::onMessage), true},
        {"switched-on-battery", std::string(Copy::onTitle), Copy::batteryWillSleep(28), true},
        {"switched-on-battery-guard-off", std::string(Copy::onTitle), Copy::batteryWontSleep(28), true},
        {"switched-off", std::string(Copy::offTitle), std::string(Copy::offMessage), false},
        {"setup-needed", std::string(Copy::onTitle), std::string(Copy::needsSetup), true},
        {"refused-heat", std::string(Copy::refusedTitle), std::string(Copy::refusedHeat), false},
        {"refused-battery", std::string(Copy::refusedTitle), Copy::refusedBattery(12), false},
        {"refused-unplugged", std::string(Copy::refusedTitle), std::string(Copy::refusedUnplugged), false},
        {"refused-offline", std::string(Copy::refusedTitle), Copy::refusedOffline(), false},
        {"copied", Copy::copiedTitle(), std::string(Copy::copiedMessage), true},
        {"icon-showing", Copy::livesHere(), Copy::livesHereMessage(true), false},
        {"icon-showing-no-hotkey", Copy::livesHere(), Copy::livesHereMessage(false), false},
        {"icon-hidden", Copy::isRunning(), Copy::hiddenMessage(true), false},
        {"icon-hidden-no-hotkey", Copy::isRunning(), Copy::hiddenMessage(false), false},
        {"icon-unknown", Copy::inMenuBar(), Copy::unknownMessage(true), true},
        {"update-waiting", std::string(Copy::updateReady), Copy::installsWhenOff(), true},
        {"welcome-back-still-awake", std::string(Copy::welcomeBack), Copy::stillAwake(away), true},
        {"welcome-back-asleep", std::string(Copy::welcomeBack),
         Copy::lidClosedReason(away, Copy::reasonBattery(time)), false},
        {"long-message-cut", std::string(Copy::refusedTitle),
         "A message far longer than any the app writes, to show that the body stops at its widest and "
         "the text is cut at its end with an ellipsis",
         false},
    };
    for (const auto& example : examples) {
        out.save(QString("notice-") + example.name, noticeImage(makeNotice(measure, example)));
        // A notice's body is at most 640 points wide: its title one line, its message at most three; a
        // longer text is cut with an ellipsis.
        const double room = HudLayout::maximumWidth - HudLayout::textLeft - HudLayout::textRight;
        for (const auto& [text, kind] : {std::pair{&example.title, NoticePanel::Text::title},
                                         std::pair{&example.message, NoticePanel::Text::message}}) {
            const double needs = measure.fittingWidth(*text, kind);
            // A title has one line and may use the full room. Wrapping at words leaves gaps at
            // line ends, so a message is counted at nine tenths of each line: with a room of 500
            // points and three lines it holds 1350.
            const double holds =
                kind == NoticePanel::Text::title ? room : room * 0.9 * HudLayout::mostMessageLines;
            // The extra point absorbs rounding in the measured widths. The long example is meant
            // to be cut, so it is left out of the list.
            if (needs > holds + 1 && std::string_view(example.name) != "long-message-cut") {
                out.noteClipped(QStringLiteral("notice-%1: %2 (needs %3, has %4)")
                                    .arg(example.name, QString::fromStdString(*text).left(80))
                                    .arg(std::ceil(needs))
                                    .arg(holds));
            }
        }
    }

    // Without an anchor there is no tray icon in the picture, and onScreen places the notice
    // freely.
    const Notice centred = makeNotice(measure, examples[0]);
    out.save("screen-notice-centred", onScreen(centred, std::nullopt));
    // The status item sits 4 points from the right edge: the notice keeps 8 inside the screen and
    // its pointer stops 27 from the body's end.
    const Notice anchored = makeNotice(measure, examples[10]);
    out.save("screen-notice-anchored", onScreen(anchored, Rect{1440 - 4 - 26, 0, 26, menuBarHeight}));
    out.save("screen-notice-anchored-bottom", onBottomPanel(anchored));
}

// A host that shows fixed state and does nothing when chosen: the menu as a person sees it.
class PictureHost final : public MenuHost, public Pasteboard, public AboutPanel, public LoginSwitch {
public:
    // Public so that renderMenus can set the state and choices directly. Changing them tells the
    // menu nothing; the bar has to be refreshed afterwards.
    MenuState state;
    MenuChoices choices;

    MenuState menuState() const override { return state; }
    MenuChoices menuChoices() const override { return choices; }
    void setChoice(MenuChoice, bool) override {}
    void toggle(std::string_view) override {}
    void stayAwake(std::optional<int>, std::string_view) override {}
    void pollNow() override {}
    void prepareMenu() override {}
    void showSetup() override {}
    void checkForUpdates() override {}
    void toggleAutoUpdates() override {}
    void uninstall() override {}
    void quit() override {}
    void commandCopied() override {}
    void setRuleEnabled(const std::string&, bool) override {}
    void editRules() override {}
    void setText(const std::string&) override {}
    void show(const std::string&, const std::string&) override {}
    // A fixed answer, since set ignores what it is given: the picture does not depend on the real
    // login setting.
    bool isOn() override { return true; }
    void set(bool) override {}
};

// The menu without a tray icon: the renderer shows nothing on the desktop and logs nothing.
class PictureStatusItem final : public StatusItem {
public:
    void setImage(std::string_view) override {}
    void setToolTip(const std::string&) override {}
    std::string toolTip() const override { return {}; }
    void attach(Menu& menu, std::function<void()>) override {
        // The mirror exists from here on. renderMenus uses it unchecked right after building the
        // MenuBar, so it relies on attach being called during that construction. The callback for
        // an opening menu is dropped, as these menus are grabbed and not opened.
        mirror = std::make_unique<QtMenuMirror>(menu, nullptr);
    }
    void sync() override {
        // A sync before attach has nothing to update and is ignored.
        if (mirror) {
            mirror->sync();
        }
    }
    std::optional<IconFacts> iconFacts() const override { return std::nullopt; }
    std::optional<ScreenRect> iconFrame() const override { return std::nullopt; }

    std::unique_ptr<QtMenuMirror> mirror;
};

// The menu with the submenu titled open dropped down beside its item, on a plain backdrop.
QImage menuImage(QMenu& menu, const QString& open) {
    // The style has to be applied before measuring, or adjustSize would work with the wrong fonts
    // and margins. grab then draws the menu without putting it on a screen.
    menu.ensurePolished();
    menu.adjustSize();
    const QImage main = menu.grab().toImage();
    QImage side;
    QRect anchor;
    for (QAction* action : menu.actions()) {
        // The title must equal the action's text exactly, in the language in use. Without a match
        // side stays null and the main menu is drawn alone.
        if (action->menu() && action->text() == open) {
            action->menu()->ensurePolished();
            action->menu()->adjustSize();
            side = action->menu()->grab().toImage();
            // The item's place within the menu, whose top decides how far down the submenu hangs.
            anchor = menu.actionGeometry(action);
        }
    }
    const double scale = main.devicePixelRatio();
    // grab returns pixels, and dividing by the ratio gives back points, the unit canvas expects.
    const QSize mainSize = main.size() / scale;
    const QSize sideSize = side.isNull() ? QSize() : side.size() / scale;
    const double margin = 16;
    // The canvas must also hold a submenu that hangs below the main menu. With a main menu 300
    // high and a submenu 120 high at an item 250 down, the height is 370 plus two margins of 16,
    // so 402.
    QImage image = canvas(mainSize.width() + sideSize.width() + 2 * margin,
                          std::max(mainSize.height(), anchor.top() + sideSize.height()) + 2 * margin, scale,
                          QColor(0x5B, 0x6E, 0x9E));
    QPainter painter(&image);
    painter.drawImage(QPointF(margin, margin), main);
    if (!side.isNull()) {
        // The submenu overlaps the main menu's right edge by 2 points, so no backdrop shows
        // between them.
        painter.drawImage(QPointF(margin + mainSize.width() - 2, margin + anchor.top()), side);
    }
    return image;
}

// The rules the menu and the rules window show: three, the last switched off.
constexpr const char* sampleRules =
    R"([{"id":"rsync","kind":"program","pattern":"rsync"},{"id":"ac","kind":"power"},)"
    R"({"id":"hours","kind":"hours","from":"09:00","to":"17:30","days":["mon","tue","wed","thu","fri"],"enabled":false}])";

void renderMenus(Writer& out) {
    PictureHost host;
    // Read once, so the times below all count from the same second.
    const double now = double(QDateTime::currentSecsSinceEpoch());
    host.state.now = now;
    host.state.awake = true;
    host.state.awakeUntil = now + 2 * 3600;
    // Ends at the same second as awakeUntil, so the picked timer and the status agree.
    host.state.picked = PickedTimer{2, now + 2 * 3600};
    Hold hold;
    hold.id = hold.name = "build-agent";
    // The hold began ten minutes ago and ends in 90 minutes, before the two-hour timer does.
    hold.since = now - 600;
    hold.until = now + 90 * 60;
    host.state.holds = {hold};
    host.state.forecast = Forecast{76, true, false, 190, 7.4, std::nullopt};
    host.state.hotkeyRegistered = true;
    host.choices.batteryGuard = true;
    host.choices.heatGuard = true;
    host.choices.hasBattery = true;
    host.choices.hasLid = true;
    host.choices.setupComplete = true;
    // Titled as the app titles them, so a language's longer words show in the picture.
    for (const Rule& rule : parseRules(sampleRules).rules) {
        host.choices.rules.push_back({rule.id, shownRuleTitle(rule), rule.enabled, false});
    }

    // Declared before the bar that refers to it, so it is destroyed after it; the same goes for
    // host. Both host.state and host.choices are filled by now because the first pictures follow
    // with no refresh in between.
    PictureStatusItem item;
    // Any file that exists stands for the installed command, so the copy line shows.
    MenuBar bar(MenuRoles{host, item, host, host, host},
                std::vector<std::string>{QCoreApplication::applicationFilePath().toStdString()});
    out.save("menu-awake",
             menuImage(item.mirror->menu(),
                       QString::fromUtf8(Copy::stayAwakeFor.data(), qsizetype(Copy::stayAwakeFor.size()))));
    out.save("menu-rules", menuImage(item.mirror->menu(),
                                     QString::fromUtf8(Copy::keepAwakeAutomatically.data(),
                                                       qsizetype(Copy::keepAwakeAutomatically.size()))));

    // A fresh state drops the hold, timer and forecast of the first pictures. The choices stay as
    // they were, rules included, except for setupComplete.
    host.state = MenuState{};
    host.state.now = now;
    host.state.awake = false;
    host.state.reason = Copy::reasonTimer("09:41");
    host.choices.setupComplete = false;
    // The bar is not told when host changes, so both refreshes are needed before the next grab, or
    // it would still show the awake menu.
    bar.refreshChoices();
    bar.refreshStatus();
    out.save("menu-asleep", menuImage(item.mirror->menu(), QString::fromStdString(Copy::appMenu())));
}

// The alerts of the mover, setup and the uninstaller, as message boxes.
void renderAlerts(Writer& out) {
    const Alert move = offerAlert(false, false, "");
    const Alert uninstall =
        uninstallConfirmation({Copy::removesRule(), Copy::removesCommand(), std::string(Copy::openAtLogin),
                               Copy::removesSettings(), std::string(Copy::removesApp)},
                              true, true);
    Alert failed;
    failed.message = std::string(Copy::ruleFailedCheck);
    failed.style = Alert::Style::warning;
    // Points at the local alerts above, which outlive the loop.
    const std::pair<const char*, const Alert*> shots[] = {
        {"alert-move", &move}, {"alert-uninstall", &uninstall}, {"alert-setup-failed", &failed}};
    for (const auto& [name, alert] : shots) {
        const std::unique_ptr<QMessageBox> box = makeAlertBox(*alert);
        // A message box fits its text to the screen as it is shown, as the app shows it.
        box->show();
        // Showing a widget queues layout and paint events. Handling them here lets the box settle
        // at its final size before the grab and the clipping check.
        QCoreApplication::processEvents();
        out.save(name, box->grab().toImage());
        out.checkClipping(*box, name);
        box->hide();
    }
}

// A window's content at 2x inside the frame a Linux desktop gives it: the title centred, one close
// button at the right.
QImage framed(QWidget& window) {
    constexpr double titleBar = 28;
    // Takes the window's size as it is, so callers settle the layout before calling this.
    const QSize content = window.size();
    QImage image = canvas(content.width(), content.height() + titleBar, pictureScale,
                          window.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, content.width(), titleBar), QColor(0xE8, 0xE8, 0xEC));
    painter.fillRect(QRectF(0, titleBar - 1, content.width(), 1), QColor(0xD0, 0xD0, 0xD6));
    // The button's centre is 14 points from the top and right edges, half the bar's height. Its
    // circle has a radius of 9 and the cross reaches 3.5 each way.
    const QPointF close(content.width() - titleBar / 2, titleBar / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xD6, 0xD6, 0xDA));
    painter.drawEllipse(close, 9, 9);
    painter.setPen(QPen(QColor(0x4A, 0x4A, 0x50), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(close + QPointF(-3.5, -3.5), close + QPointF(3.5, 3.5));
    painter.drawLine(close + QPointF(-3.5, 3.5), close + QPointF(3.5, -3.5));
    QFont font = window.font();
    // Counted in the painter's points, so the title is 26 pixels high in the 2x image.
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x4A, 0x4A, 0x50));
    painter.drawText(QRectF(0, 0, content.width(), titleBar), Qt::AlignCenter, window.windowTitle());
    // Must come before render, which opens a painter of its own on the same image: a paint device
    // takes one active painter at a time.
    painter.end();
    window.render(&image, QPoint(0, int(titleBar)));
    return image;
}

// The rules window with three rules, one true now, and the form adding a fourth.
void renderRules(Writer& out) {
    QtRulesEditor editor;
    const std::string stored = sampleRules;
    // The callbacks stand in for stored rules: reading gives the sample text, writing discards the
    // new text, and the last one names "ac", the id of the power rule in the sample. No real rules
    // are read or changed.
    editor.open({[stored] { return stored; }, [](const std::string&) { return std::optional<std::string>(); },
                 [] { return std::vector<std::string>{"ac"}; }});
    QDialog& window = *editor.window();
    window.ensurePolished();
    window.adjustSize();
    // At least 520 points wide, while a language with longer words may make it wider.
    window.resize(std::max(window.width(), 520), window.height());
    out.save("rules-window", framed(window));
    out.checkClipping(window, "rules-window");
    // The form is there to use after add, so it is fetched after this call. The list's own picture
    // is taken first.
    editor.add();
    RuleForm& form = *editor.form();
    // The fields are filled before the form is sized, so the picture and the clipping check see it
    // with its contents.
    form.pattern->setText(QStringLiteral("*train.py*"));
    form.commandLine->setChecked(true);
    form.ensurePolished();
    form.adjustSize();
    out.save("rules-form", framed(form));
    out.checkClipping(form, "rules-form");
    form.hide();
}

// The setup window's content in each mode and each done card, at 2x, inside a plain title bar.
void renderSetup(Writer& out) {
    // Each card is built up front from fixed inputs, so no setup step runs. The paths and error
    // text in them are sample data that is only displayed.
    const struct {
        const char* name;
        SetupCard card;
    } shots[] = {
        {"setup-finish", setupCard(SetupMode::finish, {})},
        {"setup-finish-read-only", setupCard(SetupMode::finish, {false, true})},
        {"setup-update-command", setupCard(SetupMode::updateCommand, {})},
        {"setup-install-command", setupCard(SetupMode::installCommand, {})},
        {"setup-finish-own", setupCard(SetupMode::finishOwn, {})},
        {"setup-welcome-packaged", setupCard(SetupMode::finishOwn, {}, true)},
        {"setup-no-login-manager",
         noSwitchCard("no login manager: nothing owns org.freedesktop.login1 on the system bus "
                      "(org.freedesktop.DBus.Error.ServiceUnknown)")},
        {"setup-no-prompt", terminalCard("/usr/bin/sudo sh /home/ada/.local/share/Owlstay/setup.sh", true)},
        {"setup-done", doneCard(SetupMode::finish, std::nullopt)},
        {"setup-done-sudo-note", doneCard(SetupMode::finish, std::string(Copy::ruleNotRead))},
        {"setup-done-command", doneCard(SetupMode::installCommand, std::nullopt)},
        {"setup-done-command-account-note",
         doneCard(SetupMode::updateCommand, std::string(Copy::accountNameNoRule))},
    };
    QtSetupView view;
    if (!view.create(Names::display)) {
        std::fprintf(stderr, "snapshot: no widgets for the setup window\n");
        return;
    }
    for (const auto& shot : shots) {
        // One window takes the cards in turn, so the picture and the clipping check must both
        // follow before the next card replaces this one.
        view.setCard(shot.card);
        out.save(shot.name, framed(*view.window()));
        out.checkClipping(*view.window(), shot.name);
    }
}

} // namespace

int renderSnapshots(const std::string& folder) {
    const QString target =
        folder.empty() ? QDir::current().filePath("owlstay-snapshots") : QString::fromStdString(folder);
    Writer out(target);
    // At this point the only possible failure is the folder. Stopping here avoids an error for
    // each picture that could not be written.
    if (out.failed()) {
        return 1;
    }
    renderGlyphs(out);
    renderNotices(out);
    renderMenus(out);
    renderSetup(out);
    renderRules(out);
    renderAlerts(out);
    // Last, because the steps above add to the list. A failure to write it still counts in the
    // status returned below.
    out.writeClipped();
    return out.failed() ? 1 : 0;
}

// The display choice has three outcomes: with no display Qt is set to offscreen, with a named
// platform to that one, and otherwise the environment is left as it is. The first two overwrite a
// value that was already set.
int runSnapshotRenderer(int argc, char** argv, const std::string& folder) {
    // The pictures need no screen: offscreen wherever nothing could draw.
    if (const DisplayChoice choice = displayChoice(); choice.headless) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else if (choice.platform) {
        ::setenv("QT_QPA_PLATFORM", choice.platform->c_str(), 1);
    }
    // Qt picks its platform from QT_QPA_PLATFORM while this object is built, so the variable has
    // to be set before this line. The object lives until the pictures are done.
    QApplication app(argc, argv);
    // Qt set the locale from the environment anew, which in the plain C locale silences LANGUAGE.
    Translation::use(Translation::folderIn(runningBundlePath()));
    return renderSnapshots(folder);
}

} // namespace owl
