#include "logic/Forecast.h"

#include "base/Translation.h"
#include "logic/Durations.h"

namespace owl {

std::optional<Forecast> makeForecast(const std::optional<BatteryReading>& battery,
                                     const std::optional<Power::SmartBattery>& smart,
                                     const std::function<double()>& estimate) {
    if (!battery)
        return std::nullopt;
    Forecast forecast;
    forecast.percent = battery->percent;
    forecast.onBattery = battery->onBattery;
    forecast.charging = smart && smart->charging == true;
    // An empty std::function throws when called, so it is tested first.
    if (battery->onBattery && estimate)
        forecast.minutesLeft = minutesFromEstimate(estimate());
    if (smart) {
        forecast.watts = dischargeWatts(smart->amperage, smart->voltage);
        forecast.temperatureC = smart->temperatureC;
    }
    return forecast;
}

std::optional<std::string> forecastLine(const std::optional<Forecast>& forecast) {
    if (!forecast)
        return std::nullopt;
    const std::string percent = std::to_string(forecast->percent);
    if (!forecast->onBattery)
        // TRANSLATORS: a line in the menu; %d is the battery level in percent.
        return fill(tr("On power, %d%% battery"), {percent});
    if (!forecast->minutesLeft)
        // TRANSLATORS: a line in the menu; %d is the battery level in percent.
        return fill(tr("%d%% battery"), {percent});
    // TRANSLATORS: a line in the menu; %d is the battery level in percent, %s the time it lasts at the
    // present drain, written short ("1h 35m").
    return fill(tr("%d%% battery, about %s at this rate"),
                {percent, shownDuration(static_cast<double>(*forecast->minutesLeft) * 60.0)});
}

} // namespace owl
