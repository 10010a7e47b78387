#pragma once

#include "platform/AboutPanel.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>

namespace owl {

// A small About window: the sun, the app's name and version, and the credits line with its link.
// One window at a time; showing it again brings it back to the front. Needs a QApplication.
class QtAboutPanel final : public AboutPanel {
public:
    QtAboutPanel() = default;
    ~QtAboutPanel() override;
    QtAboutPanel(const QtAboutPanel&) = delete;
    QtAboutPanel& operator=(const QtAboutPanel&) = delete;

    void show(const std::string& credits, const std::string& link) override;

    // The window while it exists, for tests.
    QDialog* window() const { return window_; }
    QLabel* creditsLabel() const { return credits_; }

private:
    void build();

    QPointer<QDialog> window_;
    QPointer<QLabel> credits_;
};

// The credits as rich text: everything escaped, the first occurrence of link made a link to it.
QString creditsHtml(const std::string& credits, const std::string& link);

} // namespace owl
