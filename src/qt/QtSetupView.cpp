/*
 * Builds the setup window and fills it with one card at a time. create() makes an empty window,
 * and setCard() then builds a fresh widget tree from the card's data, swaps it for the old one and
 * fits the window to its height. Clicks, keys, activation and closing run through the window's
 * callbacks and button signals to the functions in events_. The pointers to the buttons and check
 * boxes refer to widgets of the current card, so they are replaced together with it. Without a
 * window most operations do nothing.
 */
#include "qt/QtSetupView.h"

#include "qt/AppIcon.h"
#include "qt/GlyphPainter.h"
#include "qt/QtAlerts.h"
#include "ui/GlyphGeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace owl {

namespace {

// The system and small system font sizes, in points as the card's measures are.
constexpr int regularTextSize = 13;
constexpr int smallTextSize = 11;

QFont textFont(int size, bool bold = false) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Sized in pixels, so the text keeps to the card's measures whatever size the desktop's font
    // has.
    font.setPixelSize(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

QColor labelColor(const QPalette& palette) {
    return palette.color(QPalette::WindowText);
}

// Like a secondary label: the text colour half way to the background, kept opaque.
QColor secondaryColor(const QPalette& palette) {
    const QColor text = labelColor(palette);
    const QColor back = palette.color(QPalette::Window);
    // Integer mix of 55 parts text to 45 parts background: black text (0) on white (255) gives
    // 11475 / 100 = 114 per channel.
    const auto mix = [](int a, int b) { return (a * 55 + b * 45) / 100; };
    return QColor(mix(text.red(), back.red()), mix(text.green(), back.green()),
                  mix(text.blue(), back.blue()));
}

// Changes only the two text roles in a copy of the widget's palette; the other colours stay as
// they were.
void tint(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Joins the pieces without markup, for the accessible names, which should not read out HTML.
QString plainText(const std::vector<TextPiece>& pieces) {
    QString text;
    for (const auto& piece : pieces) {
        text += QString::fromStdString(piece.text);
    }
    return text;
}

// The label comes back without a parent; the caller must put it in a layout or give it one, which
// then owns it.
QLabel* wrappingLabel(const std::vector<TextPiece>& pieces, const QFont& font, const QColor& color) {
    auto* label = new QLabel;
    label->setFont(font);
    label->setTextFormat(Qt::RichText);
    label->setText(cardHtml(pieces, font));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAccessibleName(plainText(pieces));
    tint(label, color);
    return label;
}

// A check box whose title may hold code: the box, then the title as a label that toggles it.
class CheckRow final : public QWidget {
public:
    CheckRow(const CardCheckBox& row, const QColor& color) {
        box_ = new QCheckBox(this);
        // Any box other than cli and login gets the ssh name.
        box_->setObjectName(row.box == SetupBox::cli     ? "cliBox"
                            : row.box == SetupBox::login ? "loginBox"
                                                         : "sshBox");
        box_->setChecked(row.checked);
        box_->setAccessibleName(plainText(row.title));
        title_ = wrappingLabel(row.title, textFont(regularTextSize), color);
        title_->setParent(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(box_, 0, Qt::AlignTop);
        layout->addWidget(title_, 1);
        // Disabling the row disables the box and the title with it, as both are its children.
        setEnabled(row.enabled);
        title_->installEventFilter(this);
    }
    QCheckBox* box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The title is a plain label that does not toggle anything itself, so the row watches its
        // mouse events. The release is consumed here; other events go on to the label.
        if (watched == title_ && event->type() == QEvent::MouseButtonRelease && isEnabled()) {
            box_->toggle();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QCheckBox* box_ = nullptr;
    QLabel* title_ = nullptr;
};

QPushButton* defaultButtonFor(const std::string& title, const QPalette& palette) {
    auto* button = new QPushButton(QString::fromStdString(title));
    button->setObjectName("defaultButton");
    button->setFont(textFont(regularTextSize));
    button->setDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    const QColor accent = palette.color(QPalette::Highlight);
    // The focus rule takes its 2px border out of the padding (6 - 2 = 4 and 18 - 2 = 16), so the
    // button keeps its size when it gains the focus.
    button->setStyleSheet(
        QString("QPushButton { background-color: %1; color: %2; border: none; border-radius: 6px;"
                " padding: 6px 18px; min-width: 64px; }"
                "QPushButton:hover { background-color: %3; }"
                "QPushButton:pressed { background-color: %4; }"
                "QPushButton:focus { border: 2px solid %5; padding: 4px 16px; }")
            .arg(accent.name(), palette.color(QPalette::HighlightedText).name(), accent.lighter(110).name(),
                 accent.darker(115).name(), accent.lighter(135).name()));
    return button;
}

QPushButton* secondaryButtonFor(const std::string& title, const QPalette& palette) {
    auto* button = new QPushButton(QString::fromStdString(title));
    button->setObjectName("secondaryButton");
    button->setFont(textFont(regularTextSize));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // There is no frame, so hover and focus show only as a change from the secondary to the full
    // text colour.
    button->setStyleSheet(QString("QPushButton { border: none; background: transparent; color: %1;"
                                  " padding: 6px 2px; }"
                                  "QPushButton:hover, QPushButton:focus { color: %2; }")
                              .arg(secondaryColor(palette).name(), labelColor(palette).name()));
    return button;
}

// Lays out widget and everything in it now rather than when first shown, so a window that is
// never shown (the snapshot renderer, tests) is measured and drawn the same.
void layOut(QWidget* widget) {
    // A layout shares out the size its widget already has, so the outermost one has to be
    // activated first.
    if (widget->layout()) {
        widget->layout()->activate();
    }
    // Parents come before their children in this list.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->layout()) {
            child->layout()->activate();
        }
    }
}

} // namespace

// The top-level window: reports its closing and hands Return and Escape to the card.
class QtSetupView::Window final : public QWidget {
public:
    // With CustomizeWindowHint only the listed decorations are asked for: a title bar and a close
    // button, but none to minimise or maximise.
    Window()
        : QWidget(nullptr,
                  Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {}

    // Each of these may be left empty. onKey returns true when it used the key.
    std::function<void()> onClose;
    std::function<bool(int key)> onKey;
    std::function<void()> onActivate;

protected:
    // Only listens in: the activation still goes to QWidget afterwards.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && onActivate) {
            onActivate();
        }
        return QWidget::event(event);
    }
    // Accepting the event lets Qt hide the window but does not destroy it. onClose runs inside the
    // event, before the window is hidden.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (onClose) {
            onClose();
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The Enter key of the number pad arrives with KeypadModifier set, so it has to be let
        // through beside the unmodified keys. Combinations such as Ctrl+Return go to QWidget.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (onKey && onKey(event->key())) {
                event->accept();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
};

QString cardHtml(const std::vector<TextPiece>& pieces, const QFont& font) {
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pixelSize() is -1 for a font that was sized in points; the rounded point size then stands in
    // for it.
    const int size = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
    QString html;
    for (const auto& piece : pieces) {
        // Escaping comes before the line breaks are put in, or the <br> tags would be escaped too
        // and show as text.
        QString text = QString::fromStdString(piece.text).toHtmlEscaped();
        text.replace('\n', "<br>");
        if (piece.code) {
            // The text is filled in last, so a "%1" inside it is not taken for a placeholder. Code
            // is set one pixel smaller than the text around it: 12px beside 13px.
            html += QString("<span style=\"font-family:'%1'; font-size:%2px; font-weight:400\">%3</span>")
                        .arg(mono.family().toHtmlEscaped())
                        .arg(size - 1)
                        .arg(text);
        } else {
            html += text;
        }
    }
    return html;
}

QtSetupView::QtSetupView() = default;
QtSetupView::~QtSetupView() = default;

void QtSetupView::setEvents(Events events) {
    // The callbacks read events_ when they fire, so this can be called before or after create()
    // and takes effect at once.
    events_ = std::move(events);
}

bool QtSetupView::exists() const {
    // Stays true after close(), which only hides the window.
    return window_ != nullptr;
}

// Calling it again returns true and keeps the existing window along with its first title.
bool QtSetupView::create(std::string_view title) {
    if (window_) {
        return true;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false; // a headless process has no widgets
    }
    window_ = std::make_unique<Window>();
    window_->setWindowTitle(QString::fromUtf8(title.data(), static_cast<int>(title.size())));
    window_->setObjectName("setupWindow");
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Keeps the layout from imposing size limits of its own; the window's size is set by hand,
    // here and in setCard().
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    window_->setFixedSize(static_cast<int>(SetupLayout::width), static_cast<int>(SetupLayout::initialHeight));
    // Capturing this is sound because the view owns the window that holds these callbacks.
    window_->onClose = [this] {
        if (events_.closed) {
            events_.closed();
        }
    };
    window_->onActivate = [this] {
        if (events_.focused) {
            events_.focused();
        }
    };
    // Return and Enter click the default button, Escape the secondary one. A missing or disabled
    // button leaves the key unused, and it goes on to QWidget.
    window_->onKey = [this](int key) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && defaultButton_ &&
            defaultButton_->isEnabled()) {
            defaultButton_->click();
            return true;
        }
        if (key == Qt::Key_Escape && secondaryButton_ && secondaryButton_->isEnabled()) {
            secondaryButton_->click();
            return true;
        }
        return false;
    };
    return true;
}

QWidget* QtSetupView::window() const {
    return window_.get();
}

bool QtSetupView::isVisible() const {
    return window_ && window_->isVisible();
}

// Null when the current card has no such box. The pointer is good only until the next setCard().
QCheckBox* QtSetupView::checkBox(SetupBox box) const {
    auto found = boxes_.find(box);
    return found == boxes_.end() ? nullptr : found->second;
}

void QtSetupView::setCard(const SetupCard& card) {
    if (!window_) {
        return;
    }
    using namespace SetupLayout;
    const QPalette palette = window_->palette();
    // The qualified name is needed: the local constant already hides the namespace's rowWidth in
    // its own initialiser.
    const int rowWidth = static_cast<int>(SetupLayout::rowWidth);

    auto* content = new QWidget;
    content->setObjectName("card");
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(int(insetSide), int(insetTop), int(insetSide), int(insetBottom));
    // Every gap is an explicit spacer, so the measures hold exactly.
    stack->setSpacing(0);

    auto* icon = new QLabel;
    icon->setObjectName("icon");
    // Drawn at 2x at least, so it stays sharp when the window is rendered larger than the screen.
    icon->setPixmap(QPixmap::fromImage(appIconImage(iconSize, std::max(2.0, window_->devicePixelRatioF()))));
    icon->setFixedSize(int(iconSize), int(iconSize));
    stack->addWidget(icon, 0, Qt::AlignLeft);
    stack->addSpacing(int(afterIcon));

    auto* title = new QLabel(QString::fromStdString(card.title));
    title->setObjectName("title");
    title->setFont(textFont(int(titleSize), true));
    title->setWordWrap(true);
    // The height of wrapped text depends on its width, so the width is fixed before the card is
    // measured.
    title->setFixedWidth(rowWidth);
    tint(title, labelColor(palette));
    stack->addWidget(title, 0, Qt::AlignLeft);

    std::map<SetupBox, QCheckBox*> boxes;
    for (const auto& row : card.rows) {
        // The gap goes before each row, so the first row stands as far from the title as the rows
        // do from each other.
        stack->addSpacing(int(spacing));
        QWidget* widget = nullptr;
        if (const auto* text = std::get_if<CardText>(&row)) {
            const bool small = text->size == TextSize::small;
            const QColor color =
                text->tone == TextTone::secondary ? secondaryColor(palette) : labelColor(palette);
            widget = wrappingLabel(text->pieces, textFont(small ? smallTextSize : regularTextSize), color);
            widget->setObjectName("text");
        } else {
            // A row that is not text must be a check box; std::get throws otherwise.
            auto* check = new CheckRow(std::get<CardCheckBox>(row), labelColor(palette));
            boxes[std::get<CardCheckBox>(row).box] = check->box();
            widget = check;
        }
        widget->setFixedWidth(rowWidth);
        stack->addWidget(widget, 0, Qt::AlignLeft);
    }
    stack->addSpacing(int(beforeButtons));

    auto* buttons = new QWidget;
    buttons->setObjectName("buttons");
    buttons->setFixedWidth(rowWidth);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(int(buttonSpacing));
    QPushButton* secondary = nullptr;
    if (card.secondaryButton) {
        secondary = secondaryButtonFor(*card.secondaryButton, palette);
        buttonRow->addWidget(secondary);
    }
    // The stretch takes the free width, which keeps the default button at the right edge even when
    // there is no secondary button.
    buttonRow->addStretch(1);
    QPushButton* primary = defaultButtonFor(card.defaultButton, palette);
    buttonRow->addWidget(primary);
    stack->addWidget(buttons, 0, Qt::AlignLeft);

    // With the card's content as context, the connection ends when this card is deleted.
    QObject::connect(primary, &QPushButton::clicked, content, [this] {
        if (events_.defaultButton) {
            events_.defaultButton();
        }
    });
    if (secondary) {
        QObject::connect(secondary, &QPushButton::clicked, content, [this] {
            if (events_.secondaryButton) {
                events_.secondaryButton();
            }
        });
    }

    // The old card may be the sender of the click that replaces it: it goes once the click is over.
    auto* layout = window_->layout();
    if (card_) {
        layout->removeWidget(card_);
        card_->hide();
        // Detached right away, so the search through the window's children in layOut() no longer
        // finds the old card.
        card_->setParent(nullptr);
        card_->deleteLater();
    }
    // From here on the members refer to the new card; the old card's buttons and boxes are about
    // to be deleted.
    card_ = content;
    defaultButton_ = primary;
    secondaryButton_ = secondary;
    boxes_ = std::move(boxes);
    layout->addWidget(content);

    // The corner is put back after the resize, so a card of another height moves the bottom edge
    // and not the top.
    const QPoint topLeft = window_->pos();
    const int width = static_cast<int>(SetupLayout::width);
    // Wrapped rows make the height depend on the width, so it is asked for at the window's full
    // width; the layout takes its own margins off that. The size hint serves when nothing wraps.
    const int height =
        stack->hasHeightForWidth() ? stack->totalHeightForWidth(width) : stack->totalSizeHint().height();
    window_->setFixedSize(width, height);
    window_->move(topLeft);
    // Must follow the resize, as the layouts spread themselves over the window's new size.
    layOut(window_.get());
}

void QtSetupView::center() {
    if (!window_) {
        return;
    }
    // Centres on the screen the window is on, and on the primary one if it has none.
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The frame includes the title bar, and move() places the frame as well, so the window is
    // centred with its decorations. The available area leaves out the desktop's panels.
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

void QtSetupView::bringToFront() {
    if (!window_) {
        return;
    }
    // Shown first, since a hidden window cannot be raised or take the focus.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtSetupView::focusDefaultButton() {
    // There is no button before the first setCard().
    if (defaultButton_) {
        defaultButton_->setFocus(Qt::OtherFocusReason);
    }
}

bool QtSetupView::isChecked(SetupBox box) const {
    const QCheckBox* check = checkBox(box);
    // False for an unticked box and also for one the current card does not have.
    return check && check->isChecked();
}

void QtSetupView::close() {
    if (window_) {
        // Takes the same path as the title bar's close button, so events_.closed runs here too.
        window_->close();
    }
}

void QtSetupView::showSheet(const Alert& alert) {
    // The alerts' own box (plain text: the message may carry a script's error output), here as a
    // sheet on the window that closes itself.
    QMessageBox* box = makeAlertBox(alert).release();
    // Setting a parent without flags would turn the box into a plain child inside the window;
    // passing its own flags keeps it a separate dialog.
    box->setParent(window_.get(), box->windowFlags());
    box->setObjectName("setupSheet");
    if (window_) {
        box->setWindowTitle(window_->windowTitle());
    }
    // The unique_ptr has given up the box, so this attribute is what frees it once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window_ ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, without waiting for an answer.
    box->open();
}

} // namespace owl
