#include "platform/qt/QtLocalTime.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace owl {

std::string QtLocalTime::shortTime(double wallSeconds) const {
    // Times outside what a date can hold (a corrupt stored value) read as now rather than nonsense.
    constexpr double limit = 1e13;
    const QDateTime when = std::isfinite(wallSeconds) && std::fabs(wallSeconds) < limit
                               ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wallSeconds * 1000))
                               : QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    // Some locales (the C locale among them) put seconds into their short style; a short time has none.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.,]?s+")));
    return locale.toString(when.toLocalTime().time(), format).trimmed().toStdString();
}

} // namespace owl
