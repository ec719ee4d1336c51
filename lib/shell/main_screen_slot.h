#pragma once

class QWidget;

namespace kestrix {

class MonitoringRoot;

// Builds the main screen of the monitoring root. The screen asks `root` for the state holders
// it reads; asking is what creates them and sends their start events.
QWidget* createMainScreen(MonitoringRoot& root);

}  // namespace kestrix
