#include "logic/Forecast.h"

#include "logic/Durations.h"
#include "ui/Copy.h"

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
    if (!forecast->onBattery)
        return Copy::forecastOnPower(forecast->percent);
    if (!forecast->minutesLeft)
        return Copy::forecastOnBattery(forecast->percent);
    return Copy::forecastOnBatteryLeft(forecast->percent,
                                       shortDuration(static_cast<double>(*forecast->minutesLeft) * 60.0));
}

} // namespace owl
