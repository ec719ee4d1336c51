/*
 * Passes the sync, identity and write requests to the repository, and adds a check to writes: the
 * value the vehicle kept is compared with the one sent. It also formats numbers for the mismatch
 * message.
 */
#include "parameters/parameter_use_cases.h"

#include <charconv>
#include <cmath>

#include "parameters/same_parameter_value.h"

namespace kestrix {

namespace {

// The arguments are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<Result<double>> writeAndCheck(std::shared_ptr<VehicleParameterRepository> repository,
                                          WriteParameterParams params) {
    const Result<double> kept = co_await repository->writeParameter(
        params.name, params.target.linkId, params.target.systemId, params.type, params.value);
    if (!kept) co_return fail(kept.error());
    // Returns the kept value, not the sent one; the two may differ as far as sameParameterValue
    // accepts.
    if (sameParameterValue(*kept, params.value, params.type)) co_return double(*kept);
    co_return fail(Failure::parameterMismatch(
        params.name + QStringLiteral(": sent ") + roundTripNumberText(params.value) +
            QStringLiteral(", autopilot kept ") + roundTripNumberText(*kept),
        params.name, params.value, *kept));
}

}  // namespace

Result<Stream<ParameterSet>> SyncVehicleParameters::call(const VehicleTarget& target) const {
    return _repository->syncParameters(target.linkId, target.systemId);
}

QCoro::Task<Result<VehicleIdentity>> GetVehicleIdentity::call(VehicleTarget target) const {
    return _repository->getIdentity(target.linkId, target.systemId);
}

QCoro::Task<Result<double>> WriteVehicleParameter::call(WriteParameterParams params) const {
    return writeAndCheck(_repository, std::move(params));
}

QString roundTripNumberText(double value) {
    // Handled first because to_chars would spell these nan and inf.
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Plain digits in the everyday range, an exponent only for the very small and very large.
    const double magnitude = std::abs(value);
    // Gives 1e20 as 21 digits and ".0", but 1e21 as "1e+21". The bounds also keep fixed text well
    // within the buffer.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      plain ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    // Only plain text is extended; after an exponent the ".0" would break the number.
    if (plain && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

}  // namespace kestrix
