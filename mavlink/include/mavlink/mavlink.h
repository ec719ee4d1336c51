#pragma once

// The whole codec: message structs and enums, frame encoding, the streaming parser.

#include "mavlink/crc.h"
#include "mavlink/encoder.h"
#include "mavlink/enums.h"
#include "mavlink/frame.h"
#include "mavlink/messages.h"
#include "mavlink/param_encoding.h"
#include "mavlink/parser.h"
#include "mavlink/px4_modes.h"
#include "mavlink/text.h"
