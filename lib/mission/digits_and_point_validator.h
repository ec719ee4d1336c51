#pragma once

#include <QValidator>

namespace kestrix {

// Lets only digits and points through; anything else typed or pasted is dropped.
class DigitsAndPointValidator : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) {
                kept.append(c);
                if (i < pos) ++keptBeforeCursor;
            }
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

}  // namespace kestrix
