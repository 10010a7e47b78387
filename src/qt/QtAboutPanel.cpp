/*
 * Builds the About dialog when it is first shown, then fills in the credits and brings it to the
 * front. Closing deletes the dialog, which turns the QPointer members null, so the next show
 * builds a new one. The credits go through creditsHtml on each call, even when the window is
 * already open.
 */
#include "qt/QtAboutPanel.h"

#include "base/Names.h"
#include "qt/AppIcon.h"
#include "ui/Copy.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace owl {

namespace {

constexpr double artWidth = 64;

QString qs(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString creditsHtml(const std::string& credits, const std::string& link) {
    // An empty link would be found at position 0, so it is treated as absent.
    const std::size_t at = link.empty() ? std::string::npos : credits.find(link);
    if (at == std::string::npos) {
        return qs(credits).toHtmlEscaped();
    }
    const QString address = qs(link).toHtmlEscaped();
    // The pieces are escaped one by one, since at counts bytes of the unescaped text: "a b c" with
    // link "b" gives "a ", the linked b and " c".
    return qs(std::string_view(credits).substr(0, at)).toHtmlEscaped() + "<a href=\"" + address + "\">" +
           address + "</a>" + qs(std::string_view(credits).substr(at + link.size())).toHtmlEscaped();
}

QtAboutPanel::~QtAboutPanel() {
    // Null when the user has already closed the window, and deleting null does nothing.
    delete window_;
}

void QtAboutPanel::build() {
    window_ = new QDialog;
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->setWindowTitle(qs(Copy::aboutTitle()));

    auto* art = new QLabel;
    // Drawn at a scale of at least 2, even on a 1x screen.
    art->setPixmap(QPixmap::fromImage(appIconImage(artWidth, std::max(2.0, window_->devicePixelRatioF()))));
    art->setAlignment(Qt::AlignCenter);

    auto* name = new QLabel(qs(Names::display));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.3);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(qs(Copy::aboutVersion(Names::version)));
    version->setAlignment(Qt::AlignCenter);

    credits_ = new QLabel;
    credits_->setTextFormat(Qt::RichText);
    credits_->setOpenExternalLinks(true);
    credits_->setTextInteractionFlags(Qt::TextBrowserInteraction);
    credits_->setAlignment(Qt::AlignCenter);
    QFont small = credits_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    credits_->setFont(small);
    QPalette secondary = credits_->palette();
    secondary.setColor(QPalette::WindowText, window_->palette().color(QPalette::PlaceholderText));
    credits_->setPalette(secondary);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so its click arrives as rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window_, &QDialog::close);

    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(28, 20, 28, 16);
    layout->setSpacing(8);
    layout->addWidget(art);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(credits_);
    layout->addSpacing(4);
    layout->addWidget(buttons);
    // Keeps the window at the size its content needs, also when the credits change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void QtAboutPanel::show(const std::string& credits, const std::string& link) {
    if (!window_) {
        build();
    }
    credits_->setText(creditsHtml(credits, link));
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace owl
