/*
 * Keeps one conversation alive across openings of the dialog: the first open makes the state
 * holder, later ones pass the same one on, and destruction closes it.
 */
#include "ai/tuning/ai_tuning_visit.h"

#include "ai/tuning/ai_tuning_bloc.h"
#include "ai/tuning/ai_tuning_dialog.h"
#include "core/service_registry.h"

namespace kestrix {

AiTuningVisit::AiTuningVisit(MakeBloc make)
    : _make(make ? std::move(make) : MakeBloc([] { return sl().get<AiTuningBloc>(); })) {}

AiTuningVisit::~AiTuningVisit() {
    // A question still in flight is abandoned with the visit.
    if (_bloc) _bloc->close();
}

void AiTuningVisit::open(QWidget* anchor, std::shared_ptr<VehicleConfigBloc> setup,
                         std::shared_ptr<ParametersBloc> parameters) {
    // Checked first, so a refused call makes no holder.
    if (!setup || !parameters) return;
    if (!_bloc) _bloc = _make();
    showAiTuningDialog(anchor, _bloc, std::move(setup), std::move(parameters));
}

}  // namespace kestrix
