#pragma once

#include <QWidget>

#include "core/failure.h"

namespace kestrix {

// The home page when the native core could not be opened: why (the failure's message, for the
// operator to copy) and what usually causes it on this build.
class NativeUnavailablePage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxContentWidth = 640;

    explicit NativeUnavailablePage(Failure failure, QWidget* parent = nullptr);

    const Failure& failure() const { return _failure; }

    // The three numbered help paragraphs, separated by blank lines.
    static QString helpText();

  private:
    Failure _failure;
};

}  // namespace kestrix
