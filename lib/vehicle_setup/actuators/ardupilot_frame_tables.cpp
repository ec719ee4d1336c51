/*
 * Turns ArduPilot parameter numbers for frame class, frame type and motor output protocol into
 * display names, through constant tables that are built on first call and then shared by
 * reference.
 */
#include "vehicle_setup/actuators/ardupilot_frame_tables.h"

namespace kestrix {

const NamedValues& arduFrameClasses() {
    static const NamedValues table{
        {0, "Undefined"},  {1, "Quad"},       {2, "Hexa"},       {3, "Octa"},         {4, "OctaQuad"},
        {5, "Y6"},         {6, "Heli"},       {7, "Tri"},        {8, "SingleCopter"}, {9, "CoaxCopter"},
        {10, "BiCopter"},  {11, "Heli_Dual"}, {12, "DodecaHexa"}, {13, "HeliQuad"},   {14, "Deca"},
        {15, "Scripting Matrix"}, {16, "6DoF Scripting"}, {17, "Dynamic Scripting Matrix"},
    };
    return table;
}

// The values have gaps (5 is followed by 10, 15 by 18), so look an entry up by its number and not
// by its index: index 6 holds 10, Y6B.
const NamedValues& arduFrameTypes() {
    static const NamedValues table{
        {0, "Plus"},        {1, "X"},      {2, "V"},    {3, "H"},  {4, "V-Tail"}, {5, "A-Tail"},
        {10, "Y6B"},        {11, "Y6F"},   {12, "BetaFlightX"},    {13, "DJIX"},  {14, "ClockwiseX"},
        {15, "I"},          {18, "BetaFlightXReversed"},          {19, "Y4"},
    };
    return table;
}

const NamedValues& arduPilotPwmTypes() {
    static const NamedValues table{{0, "Normal"},  {1, "OneShot"},  {2, "OneShot125"}, {3, "Brushed"},
                                   {4, "DShot150"}, {5, "DShot300"}, {6, "DShot600"},   {7, "DShot1200"},
                                   {8, "PWMRange"}, {9, "PWMAngle"}};
    return table;
}

}  // namespace kestrix
