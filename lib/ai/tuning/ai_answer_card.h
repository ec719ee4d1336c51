#pragma once

#include <QFrame>
#include <QString>
#include <vector>

#include "ai/tuning/ai_exchange.h"

class QLabel;

namespace kestrix {

class AiTuningBloc;

// A small framed text in one colour: risk, safety, reboot and kind marks.
QLabel* aiChip(const QString& text, const QColor& color, QWidget* parent);

// The names of an answer's suggestions (amber) or related parameters (light), as chips; a
// press focuses the name in the parameter panel.
QWidget* aiParamChips(const std::vector<QString>& names, bool suggested, AiTuningBloc& bloc, QWidget* parent);

// One answer inside the conversation: summary, diagnosis, warnings, the suggested and related
// parameters, follow-up questions and the fallback note. Every text from the service is shown
// as plain text.
class AiAnswerCard : public QFrame {
    Q_OBJECT
  public:
    AiAnswerCard(const AiExchange& exchange, bool sideBySide, AiTuningBloc& bloc, QWidget* parent = nullptr);
};

}  // namespace kestrix
