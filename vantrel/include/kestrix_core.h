/*
 * kestrix_core.h: the C interface of the vantrel native core.
 *
 * One header for both sides: libvantrel.so implements these 44 functions and the application
 * calls them. Records are little-endian with natural alignment; every size and offset the
 * application relies on is pinned by a static assertion below. Usable from C11 and C++.
 *
 * Calling rules in short:
 *  - every call returns promptly; outcomes arrive later through callbacks. The one exception is
 *    kestrix_mission_upload, which returns when the vehicle has taken (or refused) the mission:
 *    call it from a worker thread, never from a callback;
 *  - request records are valid only during the call; the core never keeps the pointer;
 *  - after a non-zero status, kestrix_last_error_message tells why (with a null handle after a
 *    failed kestrix_create);
 *  - a callback record stays valid until the application passes it to kestrix_free_buffer,
 *    which may happen on any thread;
 *  - a set-callback call with a null function removes the callback; once that call has returned
 *    the core never calls the removed function again; deliveries of one callback keep their order.
 */
#ifndef KESTRIX_CORE_H
#define KESTRIX_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define KESTRIX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define KESTRIX_EXTERN_C_BEGIN extern "C" {
#define KESTRIX_EXTERN_C_END }
#else
#define KESTRIX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define KESTRIX_EXTERN_C_BEGIN
#define KESTRIX_EXTERN_C_END
#endif

/* Only the functions below leave the library; everything else is built hidden. */
#if defined(VANTREL_BUILDING_LIBRARY)
#define KESTRIX_API __attribute__((visibility("default")))
#else
#define KESTRIX_API
#endif

#define KESTRIX_SIZE(type, size) KESTRIX_STATIC_ASSERT(sizeof(type) == (size), #type " must be " #size " bytes")
#define KESTRIX_OFFSET(type, field, offset) \
    KESTRIX_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " must sit at offset " #offset)

KESTRIX_EXTERN_C_BEGIN

/* ------------------------------------------------------------------------------------------ */
/* Versions, statuses, limits                                                                  */

/* ABI word = major << 16 | minor. */
#define KESTRIX_ABI_VERSION_MAJOR 0u
#define KESTRIX_ABI_VERSION_MINOR 19u
#define KESTRIX_ABI_VERSION ((KESTRIX_ABI_VERSION_MAJOR << 16) | KESTRIX_ABI_VERSION_MINOR)

typedef enum KestrixStatus {
    KESTRIX_OK = 0,
    KESTRIX_ERR_INVALID_ARGUMENT = 1,
    KESTRIX_ERR_NOT_CONNECTED = 2,
    KESTRIX_ERR_TIMEOUT = 3,
    KESTRIX_ERR_UNSUPPORTED = 4,
    KESTRIX_ERR_BUSY = 5,
    KESTRIX_ERR_BUFFER_TOO_SMALL = 6,
    KESTRIX_ERR_INVALID_STATE = 7,
    KESTRIX_ERR_CANCELED = 8,
    KESTRIX_ERR_NO_MEMORY = 9,
    KESTRIX_ERR_INTERNAL = 10
} KestrixStatus;

/* Largest file an FTP download delivers inline. */
#define KESTRIX_FTP_MAX_FILE_SIZE 16777216u

#define KESTRIX_LINK_ADDRESS_SIZE 128
#define KESTRIX_MODE_NAME_SIZE 24
#define KESTRIX_PARAM_NAME_SIZE 17
#define KESTRIX_TEXT_SIZE 128
#define KESTRIX_URI_SIZE 101
#define KESTRIX_RC_CHANNEL_COUNT 18
#define KESTRIX_EVENT_ARGUMENTS_SIZE 40

/* ------------------------------------------------------------------------------------------ */
/* Enumerations: these numbers cross the interface; record fields hold them as plain integers. */

typedef enum KestrixLinkType { KESTRIX_LINK_SERIAL = 0, KESTRIX_LINK_UDP = 1, KESTRIX_LINK_TCP = 2 } KestrixLinkType;

typedef enum KestrixCommandType {
    KESTRIX_COMMAND_ARM = 0,
    KESTRIX_COMMAND_DISARM = 1,
    KESTRIX_COMMAND_TAKEOFF = 2,
    KESTRIX_COMMAND_LAND = 3,
    KESTRIX_COMMAND_RTL = 4,
    KESTRIX_COMMAND_PAUSE = 5,
    KESTRIX_COMMAND_RESUME = 6,
    KESTRIX_COMMAND_CHANGE_ALTITUDE = 7,
    KESTRIX_COMMAND_GO_TO = 8,
    KESTRIX_COMMAND_ORBIT = 9,
    KESTRIX_COMMAND_START_MISSION = 10,
    KESTRIX_COMMAND_CHANGE_SPEED = 11,
    KESTRIX_COMMAND_ACTUATOR_TEST = 12,
    KESTRIX_COMMAND_SENSOR_FACTORY_RESET = 13,
    KESTRIX_COMMAND_REBOOT = 14,
    KESTRIX_COMMAND_PARAM_RESET_DEFAULTS = 15,
    KESTRIX_COMMAND_AUTOTUNE = 16,
    KESTRIX_COMMAND_RC_CALIBRATION = 17
} KestrixCommandType;

/* 0..6 equal MAV_RESULT. */
typedef enum KestrixCommandResult {
    KESTRIX_RESULT_ACCEPTED = 0,
    KESTRIX_RESULT_TEMPORARILY_REJECTED = 1,
    KESTRIX_RESULT_DENIED = 2,
    KESTRIX_RESULT_UNSUPPORTED = 3,
    KESTRIX_RESULT_FAILED = 4,
    KESTRIX_RESULT_IN_PROGRESS = 5,
    KESTRIX_RESULT_CANCELED = 6,
    KESTRIX_RESULT_TIMEOUT = 254, /* the vehicle did not answer in time */
    KESTRIX_RESULT_UNKNOWN = 255
} KestrixCommandResult;

typedef enum KestrixAutopilotType {
    KESTRIX_AUTOPILOT_UNKNOWN = 0,
    KESTRIX_AUTOPILOT_ARDUPILOT = 1,
    KESTRIX_AUTOPILOT_PX4 = 2
} KestrixAutopilotType;

typedef enum KestrixFlightMode {
    KESTRIX_FLIGHT_MODE_MANUAL = 0,
    KESTRIX_FLIGHT_MODE_ACRO = 1,
    KESTRIX_FLIGHT_MODE_STABILIZED = 2,
    KESTRIX_FLIGHT_MODE_RATTITUDE = 3,
    KESTRIX_FLIGHT_MODE_ALTCTL = 4,
    KESTRIX_FLIGHT_MODE_POSCTL = 5,
    KESTRIX_FLIGHT_MODE_OFFBOARD = 6,
    KESTRIX_FLIGHT_MODE_AUTO_MISSION = 7,
    KESTRIX_FLIGHT_MODE_AUTO_LOITER = 8,
    KESTRIX_FLIGHT_MODE_AUTO_RTL = 9,
    KESTRIX_FLIGHT_MODE_AUTO_TAKEOFF = 10,
    KESTRIX_FLIGHT_MODE_AUTO_LAND = 11,
    KESTRIX_FLIGHT_MODE_AUTO_FOLLOW_TARGET = 12,
    KESTRIX_FLIGHT_MODE_AUTO_PRECLAND = 13,
    KESTRIX_FLIGHT_MODE_ORBIT = 14,
    KESTRIX_FLIGHT_MODE_AUTO_VTOL_TAKEOFF = 15,
    KESTRIX_FLIGHT_MODE_TERMINATION = 16,
    KESTRIX_FLIGHT_MODE_UNKNOWN = 255
} KestrixFlightMode;

/* MAV_PARAM_TYPE. */
typedef enum KestrixParamType {
    KESTRIX_PARAM_UINT8 = 1,
    KESTRIX_PARAM_INT8 = 2,
    KESTRIX_PARAM_UINT16 = 3,
    KESTRIX_PARAM_INT16 = 4,
    KESTRIX_PARAM_UINT32 = 5,
    KESTRIX_PARAM_INT32 = 6,
    KESTRIX_PARAM_UINT64 = 7,
    KESTRIX_PARAM_INT64 = 8,
    KESTRIX_PARAM_REAL32 = 9,
    KESTRIX_PARAM_REAL64 = 10
} KestrixParamType;

/* Low byte of the flight software version word. */
typedef enum KestrixFirmwareVersionType {
    KESTRIX_FIRMWARE_DEV = 0,
    KESTRIX_FIRMWARE_ALPHA = 64,
    KESTRIX_FIRMWARE_BETA = 128,
    KESTRIX_FIRMWARE_RC = 192,
    KESTRIX_FIRMWARE_OFFICIAL = 255
} KestrixFirmwareVersionType;

typedef enum KestrixCalibrationKind {
    KESTRIX_CALIBRATION_GYRO = 0,
    KESTRIX_CALIBRATION_COMPASS = 1,
    KESTRIX_CALIBRATION_ACCEL = 2,
    KESTRIX_CALIBRATION_ACCEL_SIMPLE = 3,
    KESTRIX_CALIBRATION_LEVEL = 4,
    KESTRIX_CALIBRATION_AIRSPEED = 5,
    KESTRIX_CALIBRATION_PRESSURE = 6,
    KESTRIX_CALIBRATION_COMPASS_MOT = 7
} KestrixCalibrationKind;

typedef enum KestrixCalibrationState {
    KESTRIX_CALIBRATION_STARTING = 0,
    KESTRIX_CALIBRATION_RUNNING = 1,
    KESTRIX_CALIBRATION_WAITING = 2,
    KESTRIX_CALIBRATION_SUCCEEDED = 3,
    KESTRIX_CALIBRATION_FAILED = 4,
    KESTRIX_CALIBRATION_CANCELLED = 5
} KestrixCalibrationState;

typedef enum KestrixCalibrationFailure {
    KESTRIX_CALIBRATION_FAILURE_NONE = 0,
    KESTRIX_CALIBRATION_FAILURE_REJECTED = 1,
    KESTRIX_CALIBRATION_FAILURE_AUTOPILOT = 2,
    KESTRIX_CALIBRATION_FAILURE_TIMEOUT = 3,
    KESTRIX_CALIBRATION_FAILURE_LINK_LOST = 4,
    /* Only on events that are not final: the vehicle refused the cancel and keeps the
     * calibration open (ArduPilot's accelerometer calibration, until it restarts). */
    KESTRIX_CALIBRATION_FAILURE_CANCEL_REFUSED = 5
} KestrixCalibrationFailure;

/* Bit masks of the accelerometer orientations. */
typedef enum KestrixCalibrationSide {
    KESTRIX_SIDE_DOWN = 1,
    KESTRIX_SIDE_UP = 2,
    KESTRIX_SIDE_NOSE_DOWN = 4,
    KESTRIX_SIDE_TAIL_DOWN = 8,
    KESTRIX_SIDE_LEFT = 16,
    KESTRIX_SIDE_RIGHT = 32
} KestrixCalibrationSide;

typedef enum KestrixFtpEventKind { KESTRIX_FTP_PROGRESS = 0, KESTRIX_FTP_DONE = 1 } KestrixFtpEventKind;

typedef enum KestrixActuatorKind { KESTRIX_ACTUATOR_MOTOR = 0, KESTRIX_ACTUATOR_SERVO = 1 } KestrixActuatorKind;

typedef enum KestrixControlStream {
    KESTRIX_CONTROL_STREAM_DEFAULT_RATE = 0,
    KESTRIX_CONTROL_STREAM_ATTITUDE = 1,
    KESTRIX_CONTROL_STREAM_POSITION = 2
} KestrixControlStream;

/* Valid-mask bits of KestrixVehicleState. */
enum {
    KESTRIX_STATE_POSITION = 1u << 0,
    KESTRIX_STATE_ATTITUDE = 1u << 1,
    KESTRIX_STATE_HEADING = 1u << 2,
    KESTRIX_STATE_GROUND_SPEED = 1u << 3,
    KESTRIX_STATE_GPS = 1u << 4,
    KESTRIX_STATE_BATTERY = 1u << 5,
    KESTRIX_STATE_AIRSPEED = 1u << 6,
    KESTRIX_STATE_CLIMB = 1u << 7,
    KESTRIX_STATE_HOME = 1u << 8,
    KESTRIX_STATE_RC = 1u << 9
};

/* Failsafe flag word of KestrixVehicleState. */
enum {
    KESTRIX_FAILSAFE_CRITICAL = 1u << 0,
    KESTRIX_FAILSAFE_EMERGENCY = 1u << 1,
    KESTRIX_FAILSAFE_RC = 1u << 2,
    KESTRIX_FAILSAFE_GPS = 1u << 3,
    KESTRIX_FAILSAFE_BATTERY = 1u << 4
};

/* Groups of KestrixControlState (valid mask and updated group). */
enum {
    KESTRIX_CONTROL_ATTITUDE = 1u << 0,
    KESTRIX_CONTROL_ATTITUDE_SETPOINT = 1u << 1,
    KESTRIX_CONTROL_LOCAL_POSITION = 1u << 2,
    KESTRIX_CONTROL_LOCAL_POSITION_SETPOINT = 1u << 3
};

/* ------------------------------------------------------------------------------------------ */
/* Records                                                                                     */

typedef struct KestrixHandle KestrixHandle;

typedef struct KestrixVehicleId {
    uint8_t link;
    uint8_t system;
    uint8_t component; /* requests use 0: the vehicle's autopilot */
    uint8_t reserved;
} KestrixVehicleId;
KESTRIX_SIZE(KestrixVehicleId, 4);
KESTRIX_OFFSET(KestrixVehicleId, link, 0);
KESTRIX_OFFSET(KestrixVehicleId, system, 1);
KESTRIX_OFFSET(KestrixVehicleId, component, 2);
KESTRIX_OFFSET(KestrixVehicleId, reserved, 3);

/* Creation settings. kestrix_config_init writes the defaults; the application then sets
 * log_level and max_vehicles. */
typedef struct KestrixConfig {
    uint32_t struct_size;           /* 52 */
    uint8_t gcs_system_id;          /* our MAVLink system id, 255 */
    uint8_t gcs_component_id;       /* our MAVLink component id, 190 */
    uint16_t reserved0;
    int32_t log_level;              /* 0 errors only .. 4 trace */
    uint32_t heartbeat_interval_ms; /* GCS heartbeat period, 1000 */
    uint16_t command_timeout_10ms;  /* wait for COMMAND_ACK before a retry, in 10 ms steps */
    uint16_t max_vehicles;          /* vehicles tracked at once */
    uint32_t flags;                 /* reserved, 0 */
    uint8_t reserved1[28];
} KestrixConfig;
KESTRIX_SIZE(KestrixConfig, 52);
KESTRIX_OFFSET(KestrixConfig, log_level, 8);
KESTRIX_OFFSET(KestrixConfig, max_vehicles, 18);

typedef struct KestrixLinkConfig {
    int32_t type;                               /* KestrixLinkType */
    char address[KESTRIX_LINK_ADDRESS_SIZE];    /* UTF-8, NUL-terminated, rest zero */
    uint16_t port;                              /* 0 for serial */
    uint16_t reserved;
    uint32_t baud;                              /* 0 for UDP and TCP */
} KestrixLinkConfig;
KESTRIX_SIZE(KestrixLinkConfig, 140);
KESTRIX_OFFSET(KestrixLinkConfig, type, 0);
KESTRIX_OFFSET(KestrixLinkConfig, address, 4);
KESTRIX_OFFSET(KestrixLinkConfig, port, 132);
KESTRIX_OFFSET(KestrixLinkConfig, reserved, 134);
KESTRIX_OFFSET(KestrixLinkConfig, baud, 136);

typedef struct KestrixLinkStatus {
    uint8_t link_id;
    uint8_t connected;
    uint8_t padding[2];
    float loss_rate;        /* 0..1, NaN = absent */
    uint32_t latency_ms;    /* 0xFFFFFFFF = absent */
    uint32_t dropped_packets;
} KestrixLinkStatus;
KESTRIX_SIZE(KestrixLinkStatus, 16);
KESTRIX_OFFSET(KestrixLinkStatus, link_id, 0);
KESTRIX_OFFSET(KestrixLinkStatus, connected, 1);
KESTRIX_OFFSET(KestrixLinkStatus, loss_rate, 4);
KESTRIX_OFFSET(KestrixLinkStatus, latency_ms, 8);
KESTRIX_OFFSET(KestrixLinkStatus, dropped_packets, 12);

typedef struct KestrixGpsInfo {
    uint8_t satellites; /* 255 = absent */
    uint8_t fix_type;   /* GPS_FIX_TYPE */
    uint8_t rtk_fixed;
    uint8_t padding;
    float hdop;         /* NaN = absent */
} KestrixGpsInfo;
KESTRIX_SIZE(KestrixGpsInfo, 8);
KESTRIX_OFFSET(KestrixGpsInfo, satellites, 0);
KESTRIX_OFFSET(KestrixGpsInfo, fix_type, 1);
KESTRIX_OFFSET(KestrixGpsInfo, rtk_fixed, 2);
KESTRIX_OFFSET(KestrixGpsInfo, hdop, 4);

typedef struct KestrixBatteryInfo {
    float voltage_v;        /* NaN = absent */
    float current_a;        /* NaN = absent */
    int8_t remaining_pct;   /* negative = absent */
    uint8_t padding[3];
} KestrixBatteryInfo;
KESTRIX_SIZE(KestrixBatteryInfo, 12);
KESTRIX_OFFSET(KestrixBatteryInfo, voltage_v, 0);
KESTRIX_OFFSET(KestrixBatteryInfo, current_a, 4);
KESTRIX_OFFSET(KestrixBatteryInfo, remaining_pct, 8);

typedef struct KestrixVehicleState {
    KestrixVehicleId vehicle;
    uint8_t padding0[4];
    int64_t time_us;            /* new with every state */
    uint64_t valid_mask;        /* KESTRIX_STATE_* */
    double latitude_deg;
    double longitude_deg;
    float altitude_m;           /* above home */
    float roll_rad;
    float pitch_rad;
    float yaw_rad;
    float heading_deg;
    float ground_speed_mps;
    KestrixGpsInfo gps;
    KestrixBatteryInfo battery;
    int32_t flight_mode;        /* KestrixFlightMode */
    uint8_t armed;
    uint8_t rc_signal;          /* 0..254, 255 = absent */
    uint8_t rc_channel_count;
    uint8_t system_status;      /* MAV_STATE of the last heartbeat (1 boot, 3 standby); 0 = none */
    uint32_t failsafe_flags;    /* KESTRIX_FAILSAFE_* */
    float airspeed_mps;
    float climb_rate_mps;       /* positive up */
    double home_latitude_deg;
    double home_longitude_deg;
    float home_altitude_m;
    uint8_t padding2[4];
} KestrixVehicleState;
KESTRIX_SIZE(KestrixVehicleState, 128);
KESTRIX_OFFSET(KestrixVehicleState, vehicle, 0);
KESTRIX_OFFSET(KestrixVehicleState, time_us, 8);
KESTRIX_OFFSET(KestrixVehicleState, valid_mask, 16);
KESTRIX_OFFSET(KestrixVehicleState, latitude_deg, 24);
KESTRIX_OFFSET(KestrixVehicleState, longitude_deg, 32);
KESTRIX_OFFSET(KestrixVehicleState, altitude_m, 40);
KESTRIX_OFFSET(KestrixVehicleState, roll_rad, 44);
KESTRIX_OFFSET(KestrixVehicleState, pitch_rad, 48);
KESTRIX_OFFSET(KestrixVehicleState, yaw_rad, 52);
KESTRIX_OFFSET(KestrixVehicleState, heading_deg, 56);
KESTRIX_OFFSET(KestrixVehicleState, ground_speed_mps, 60);
KESTRIX_OFFSET(KestrixVehicleState, gps, 64);
KESTRIX_OFFSET(KestrixVehicleState, battery, 72);
KESTRIX_OFFSET(KestrixVehicleState, flight_mode, 84);
KESTRIX_OFFSET(KestrixVehicleState, armed, 88);
KESTRIX_OFFSET(KestrixVehicleState, rc_signal, 89);
KESTRIX_OFFSET(KestrixVehicleState, rc_channel_count, 90);
KESTRIX_OFFSET(KestrixVehicleState, failsafe_flags, 92);
KESTRIX_OFFSET(KestrixVehicleState, airspeed_mps, 96);
KESTRIX_OFFSET(KestrixVehicleState, climb_rate_mps, 100);
KESTRIX_OFFSET(KestrixVehicleState, home_latitude_deg, 104);
KESTRIX_OFFSET(KestrixVehicleState, home_longitude_deg, 112);
KESTRIX_OFFSET(KestrixVehicleState, home_altitude_m, 120);

typedef struct KestrixRcChannels {
    KestrixVehicleId vehicle;
    uint32_t time_boot_ms;      /* the vehicle's RC_CHANNELS time */
    uint8_t channel_count;
    uint8_t rssi;               /* 0..254, 255 = unknown */
    uint8_t reserved[6];
    uint16_t raw[KESTRIX_RC_CHANNEL_COUNT]; /* channels 1..18; 0 = unused */
} KestrixRcChannels;
KESTRIX_SIZE(KestrixRcChannels, 52);
KESTRIX_OFFSET(KestrixRcChannels, vehicle, 0);
KESTRIX_OFFSET(KestrixRcChannels, raw, 16);

typedef struct KestrixCommand {
    uint64_t request_id; /* non-zero */
    uint32_t command;    /* KestrixCommandType */
    uint32_t reserved;
    double param1;
    double param2;
    double param3;
    double param4;       /* always 0 */
} KestrixCommand;
KESTRIX_SIZE(KestrixCommand, 48);
KESTRIX_OFFSET(KestrixCommand, request_id, 0);
KESTRIX_OFFSET(KestrixCommand, command, 8);
KESTRIX_OFFSET(KestrixCommand, reserved, 12);
KESTRIX_OFFSET(KestrixCommand, param1, 16);
KESTRIX_OFFSET(KestrixCommand, param2, 24);
KESTRIX_OFFSET(KestrixCommand, param3, 32);
KESTRIX_OFFSET(KestrixCommand, param4, 40);

typedef struct KestrixCommandAck {
    uint64_t request_id;
    KestrixVehicleId vehicle; /* the vehicle that answered */
    int32_t command;          /* KestrixCommandType */
    int32_t result;           /* KestrixCommandResult */
    uint8_t progress;         /* percent, 255 = absent */
    uint8_t padding[3];
} KestrixCommandAck;
KESTRIX_SIZE(KestrixCommandAck, 24);
KESTRIX_OFFSET(KestrixCommandAck, request_id, 0);
KESTRIX_OFFSET(KestrixCommandAck, vehicle, 8);
KESTRIX_OFFSET(KestrixCommandAck, command, 12);
KESTRIX_OFFSET(KestrixCommandAck, result, 16);
KESTRIX_OFFSET(KestrixCommandAck, progress, 20);

typedef struct KestrixFlightModeInfo {
    KestrixVehicleId vehicle;
    int32_t autopilot;                  /* KestrixAutopilotType */
    int32_t flight_mode;                /* KestrixFlightMode */
    char name[KESTRIX_MODE_NAME_SIZE];  /* as the autopilot calls it */
} KestrixFlightModeInfo;
KESTRIX_SIZE(KestrixFlightModeInfo, 36);
KESTRIX_OFFSET(KestrixFlightModeInfo, vehicle, 0);
KESTRIX_OFFSET(KestrixFlightModeInfo, autopilot, 4);
KESTRIX_OFFSET(KestrixFlightModeInfo, flight_mode, 8);
KESTRIX_OFFSET(KestrixFlightModeInfo, name, 12);

typedef struct KestrixFlightModeOption {
    uint32_t custom_mode;
    char name[KESTRIX_MODE_NAME_SIZE];
} KestrixFlightModeOption;
KESTRIX_SIZE(KestrixFlightModeOption, 28);
KESTRIX_OFFSET(KestrixFlightModeOption, custom_mode, 0);
KESTRIX_OFFSET(KestrixFlightModeOption, name, 4);

typedef struct KestrixMissionItem {
    uint32_t seq;
    uint16_t command;   /* MAV_CMD */
    uint8_t frame;      /* MAV_FRAME */
    uint8_t current;
    uint8_t autocontinue;
    uint8_t reserved0[3];
    float param1;
    float param2;
    float param3;
    float param4;
    uint8_t padding[4];
    double x;           /* latitude */
    double y;           /* longitude */
    float z;            /* altitude */
    float reserved1;
} KestrixMissionItem;
KESTRIX_SIZE(KestrixMissionItem, 56);
KESTRIX_OFFSET(KestrixMissionItem, seq, 0);
KESTRIX_OFFSET(KestrixMissionItem, command, 4);
KESTRIX_OFFSET(KestrixMissionItem, frame, 6);
KESTRIX_OFFSET(KestrixMissionItem, current, 7);
KESTRIX_OFFSET(KestrixMissionItem, autocontinue, 8);
KESTRIX_OFFSET(KestrixMissionItem, reserved0, 9);
KESTRIX_OFFSET(KestrixMissionItem, param1, 12);
KESTRIX_OFFSET(KestrixMissionItem, param2, 16);
KESTRIX_OFFSET(KestrixMissionItem, param3, 20);
KESTRIX_OFFSET(KestrixMissionItem, param4, 24);
KESTRIX_OFFSET(KestrixMissionItem, x, 32);
KESTRIX_OFFSET(KestrixMissionItem, y, 40);
KESTRIX_OFFSET(KestrixMissionItem, z, 48);
KESTRIX_OFFSET(KestrixMissionItem, reserved1, 52);

typedef struct KestrixParamValue {
    KestrixVehicleId vehicle;
    char name[KESTRIX_PARAM_NAME_SIZE]; /* up to 16 bytes and a NUL; 17 without NUL is whole */
    uint8_t padding[3];
    int32_t type;                       /* KestrixParamType */
    uint16_t index;                     /* 0xFFFF = absent */
    uint16_t count;                     /* parameters on the vehicle */
    double value;
} KestrixParamValue;
KESTRIX_SIZE(KestrixParamValue, 40);
KESTRIX_OFFSET(KestrixParamValue, vehicle, 0);
KESTRIX_OFFSET(KestrixParamValue, name, 4);
KESTRIX_OFFSET(KestrixParamValue, type, 24);
KESTRIX_OFFSET(KestrixParamValue, index, 28);
KESTRIX_OFFSET(KestrixParamValue, count, 30);
KESTRIX_OFFSET(KestrixParamValue, value, 32);

typedef struct KestrixParamListResult {
    KestrixVehicleId vehicle;
    int32_t status;     /* 0 = complete */
    uint16_t received;
    uint16_t total;
} KestrixParamListResult;
KESTRIX_SIZE(KestrixParamListResult, 12);
KESTRIX_OFFSET(KestrixParamListResult, vehicle, 0);
KESTRIX_OFFSET(KestrixParamListResult, status, 4);
KESTRIX_OFFSET(KestrixParamListResult, received, 8);
KESTRIX_OFFSET(KestrixParamListResult, total, 10);

typedef struct KestrixParamWriteResult {
    KestrixVehicleId vehicle;
    char name[KESTRIX_PARAM_NAME_SIZE];
    uint8_t padding0[3];
    int32_t status;     /* 0 = the vehicle confirmed */
    uint8_t padding1[4];
    double value;       /* what the vehicle now holds */
} KestrixParamWriteResult;
KESTRIX_SIZE(KestrixParamWriteResult, 40);
KESTRIX_OFFSET(KestrixParamWriteResult, vehicle, 0);
KESTRIX_OFFSET(KestrixParamWriteResult, name, 4);
KESTRIX_OFFSET(KestrixParamWriteResult, status, 24);
KESTRIX_OFFSET(KestrixParamWriteResult, value, 32);

typedef struct KestrixVehicleInfo {
    KestrixVehicleId vehicle;
    int32_t autopilot;              /* KestrixAutopilotType */
    uint8_t vehicle_type;           /* MAV_TYPE */
    uint8_t version_valid;          /* the version fields hold data */
    uint8_t padding[2];
    uint32_t flight_sw_version;     /* major.minor.patch.type, bytes 3..0 */
    uint64_t capabilities;          /* MAV_PROTOCOL_CAPABILITY */
    uint32_t middleware_sw_version;
    uint32_t os_sw_version;
    uint32_t board_version;
    uint16_t vendor_id;
    uint16_t product_id;
    uint8_t flight_custom_version[8];
} KestrixVehicleInfo;
KESTRIX_SIZE(KestrixVehicleInfo, 48);
KESTRIX_OFFSET(KestrixVehicleInfo, vehicle, 0);
KESTRIX_OFFSET(KestrixVehicleInfo, autopilot, 4);
KESTRIX_OFFSET(KestrixVehicleInfo, vehicle_type, 8);
KESTRIX_OFFSET(KestrixVehicleInfo, version_valid, 9);
KESTRIX_OFFSET(KestrixVehicleInfo, flight_sw_version, 12);
KESTRIX_OFFSET(KestrixVehicleInfo, flight_custom_version, 40);

typedef struct KestrixCalibrationRequest {
    uint64_t request_id; /* non-zero */
    uint32_t kind;       /* KestrixCalibrationKind */
    uint32_t reserved;
} KestrixCalibrationRequest;
KESTRIX_SIZE(KestrixCalibrationRequest, 16);
KESTRIX_OFFSET(KestrixCalibrationRequest, request_id, 0);
KESTRIX_OFFSET(KestrixCalibrationRequest, kind, 8);
KESTRIX_OFFSET(KestrixCalibrationRequest, reserved, 12);

typedef struct KestrixCalibrationEvent {
    uint64_t request_id;
    KestrixVehicleId vehicle;
    int32_t kind;                   /* KestrixCalibrationKind */
    int32_t state;                  /* KestrixCalibrationState */
    int32_t failure;                /* KestrixCalibrationFailure */
    int32_t command_result;         /* of the start request; 255 = absent */
    uint8_t progress;               /* overall percent, 255 = absent */
    uint8_t sides_asked;            /* KestrixCalibrationSide masks */
    uint8_t sides_done;
    uint8_t current_side;
    uint8_t compasses_reported;     /* bit i = compass i */
    uint8_t compasses_complete;
    uint8_t compass_progress[3];    /* percent, 255 = absent */
    uint8_t padding0[3];
    float compass_fitness[3];       /* NaN = absent */
    float compass_mot_interference_pct; /* NaN = absent */
    float compass_mot_current_a;        /* NaN = absent */
    uint8_t severity;               /* MAVLink severity 0..7, 255 = absent */
    uint8_t padding1[3];
    char message[KESTRIX_TEXT_SIZE];
} KestrixCalibrationEvent;
KESTRIX_SIZE(KestrixCalibrationEvent, 192);
KESTRIX_OFFSET(KestrixCalibrationEvent, request_id, 0);
KESTRIX_OFFSET(KestrixCalibrationEvent, vehicle, 8);
KESTRIX_OFFSET(KestrixCalibrationEvent, kind, 12);
KESTRIX_OFFSET(KestrixCalibrationEvent, state, 16);
KESTRIX_OFFSET(KestrixCalibrationEvent, failure, 20);
KESTRIX_OFFSET(KestrixCalibrationEvent, command_result, 24);
KESTRIX_OFFSET(KestrixCalibrationEvent, progress, 28);
KESTRIX_OFFSET(KestrixCalibrationEvent, sides_asked, 29);
KESTRIX_OFFSET(KestrixCalibrationEvent, sides_done, 30);
KESTRIX_OFFSET(KestrixCalibrationEvent, current_side, 31);
KESTRIX_OFFSET(KestrixCalibrationEvent, compasses_reported, 32);
KESTRIX_OFFSET(KestrixCalibrationEvent, compasses_complete, 33);
KESTRIX_OFFSET(KestrixCalibrationEvent, compass_progress, 34);
KESTRIX_OFFSET(KestrixCalibrationEvent, compass_fitness, 40);
KESTRIX_OFFSET(KestrixCalibrationEvent, compass_mot_interference_pct, 52);
KESTRIX_OFFSET(KestrixCalibrationEvent, compass_mot_current_a, 56);
KESTRIX_OFFSET(KestrixCalibrationEvent, severity, 60);
KESTRIX_OFFSET(KestrixCalibrationEvent, message, 64);

typedef struct KestrixStatusText {
    KestrixVehicleId vehicle;
    uint8_t component;  /* sender */
    uint8_t severity;   /* MAVLink severity 0..7 */
    uint8_t padding[2];
    char text[KESTRIX_TEXT_SIZE];
} KestrixStatusText;
KESTRIX_SIZE(KestrixStatusText, 136);
KESTRIX_OFFSET(KestrixStatusText, vehicle, 0);
KESTRIX_OFFSET(KestrixStatusText, component, 4);
KESTRIX_OFFSET(KestrixStatusText, severity, 5);
KESTRIX_OFFSET(KestrixStatusText, text, 8);

/* A 40-byte head; a successful done event carries data_size bytes of file right after it, at
 * offset 40 of the same allocation (KESTRIX_FTP_EVENT_DATA). */
typedef struct KestrixFtpEvent {
    uint64_t request_id;
    KestrixVehicleId vehicle;
    int32_t kind;           /* KestrixFtpEventKind */
    int32_t status;         /* KestrixStatus */
    uint32_t bytes_done;
    uint32_t bytes_total;
    uint8_t nak_error;      /* MAVLink FTP error code, 0 = none */
    uint8_t nak_detail;     /* errno of FailErrno */
    uint8_t padding0[2];
    uint32_t data_size;
    uint8_t padding1[4];
} KestrixFtpEvent;
#define KESTRIX_FTP_EVENT_DATA(event) ((uint8_t*)(event) + sizeof(KestrixFtpEvent))
KESTRIX_SIZE(KestrixFtpEvent, 40);
KESTRIX_OFFSET(KestrixFtpEvent, request_id, 0);
KESTRIX_OFFSET(KestrixFtpEvent, vehicle, 8);
KESTRIX_OFFSET(KestrixFtpEvent, kind, 12);
KESTRIX_OFFSET(KestrixFtpEvent, status, 16);
KESTRIX_OFFSET(KestrixFtpEvent, bytes_done, 20);
KESTRIX_OFFSET(KestrixFtpEvent, bytes_total, 24);
KESTRIX_OFFSET(KestrixFtpEvent, nak_error, 28);
KESTRIX_OFFSET(KestrixFtpEvent, nak_detail, 29);
KESTRIX_OFFSET(KestrixFtpEvent, data_size, 32);

typedef struct KestrixComponentMetadata {
    KestrixVehicleId vehicle;
    int32_t status;     /* 0 = success */
    uint32_t crc;       /* of the metadata file */
    uint32_t reserved;
    char uri[KESTRIX_URI_SIZE];
    uint8_t padding[3];
} KestrixComponentMetadata;
KESTRIX_SIZE(KestrixComponentMetadata, 120);
KESTRIX_OFFSET(KestrixComponentMetadata, vehicle, 0);
KESTRIX_OFFSET(KestrixComponentMetadata, status, 4);
KESTRIX_OFFSET(KestrixComponentMetadata, crc, 8);
KESTRIX_OFFSET(KestrixComponentMetadata, uri, 16);

typedef struct KestrixActuatorTest {
    uint64_t request_id; /* non-zero */
    uint32_t kind;       /* KestrixActuatorKind */
    uint16_t index;      /* 1-based */
    uint16_t reserved;
    float value;         /* motor: throttle 0..1 */
    float duration_s;    /* 0 stops the test */
} KestrixActuatorTest;
KESTRIX_SIZE(KestrixActuatorTest, 24);
KESTRIX_OFFSET(KestrixActuatorTest, request_id, 0);
KESTRIX_OFFSET(KestrixActuatorTest, kind, 8);
KESTRIX_OFFSET(KestrixActuatorTest, index, 12);
KESTRIX_OFFSET(KestrixActuatorTest, reserved, 14);
KESTRIX_OFFSET(KestrixActuatorTest, value, 16);
KESTRIX_OFFSET(KestrixActuatorTest, duration_s, 20);

typedef struct KestrixControlState {
    KestrixVehicleId vehicle;
    uint32_t valid_mask;        /* KESTRIX_CONTROL_* groups held */
    uint32_t updated;           /* the one group this report brings */
    uint8_t padding[4];
    int64_t time_us;
    float attitude[6];          /* roll, pitch, yaw, roll rate, pitch rate, yaw rate */
    float attitude_setpoint[6];
    float local_position[6];    /* x, y, z, vx, vy, vz */
    float local_position_setpoint[6];
} KestrixControlState;
KESTRIX_SIZE(KestrixControlState, 120);
KESTRIX_OFFSET(KestrixControlState, vehicle, 0);
KESTRIX_OFFSET(KestrixControlState, valid_mask, 4);
KESTRIX_OFFSET(KestrixControlState, updated, 8);
KESTRIX_OFFSET(KestrixControlState, time_us, 16);
KESTRIX_OFFSET(KestrixControlState, attitude, 24);
KESTRIX_OFFSET(KestrixControlState, attitude_setpoint, 48);
KESTRIX_OFFSET(KestrixControlState, local_position, 72);
KESTRIX_OFFSET(KestrixControlState, local_position_setpoint, 96);

typedef struct KestrixSysHealth {
    KestrixVehicleId vehicle;
    uint32_t present;   /* MAV_SYS_STATUS_SENSOR bits */
    uint32_t enabled;
    uint32_t healthy;
} KestrixSysHealth;
KESTRIX_SIZE(KestrixSysHealth, 16);
KESTRIX_OFFSET(KestrixSysHealth, vehicle, 0);
KESTRIX_OFFSET(KestrixSysHealth, present, 4);
KESTRIX_OFFSET(KestrixSysHealth, enabled, 8);
KESTRIX_OFFSET(KestrixSysHealth, healthy, 12);

typedef struct KestrixEvent {
    KestrixVehicleId vehicle;
    uint32_t id;
    uint32_t time_boot_ms;
    uint16_t sequence;
    uint8_t source_component;
    uint8_t log_levels;
    uint8_t source_system;
    uint8_t reserved[7];
    uint8_t arguments[KESTRIX_EVENT_ARGUMENTS_SIZE]; /* exactly as sent */
} KestrixEvent;
KESTRIX_SIZE(KestrixEvent, 64);
KESTRIX_OFFSET(KestrixEvent, vehicle, 0);
KESTRIX_OFFSET(KestrixEvent, id, 4);
KESTRIX_OFFSET(KestrixEvent, arguments, 24);

typedef struct KestrixAdsbTraffic {
    KestrixVehicleId vehicle;   /* the link and system that relayed it */
    uint32_t icao_address;
    double latitude_deg;
    double longitude_deg;
    float altitude_m;
    float heading_deg;
    float horizontal_speed_mps;
    float vertical_speed_mps;   /* positive up */
    char callsign[9];
    uint8_t emitter_type;       /* ADSB_EMITTER_TYPE */
    uint8_t altitude_type;      /* ADSB_ALTITUDE_TYPE */
    uint8_t seconds_since_contact;
    uint16_t flags;             /* ADSB_FLAGS */
    uint16_t squawk;
} KestrixAdsbTraffic;
KESTRIX_SIZE(KestrixAdsbTraffic, 56);

/* ------------------------------------------------------------------------------------------ */
/* Callbacks. The record stays valid until kestrix_free_buffer(record). */

typedef void (*KestrixLinkStatusCallback)(KestrixHandle* handle, KestrixLinkStatus* status, void* user);
typedef void (*KestrixTelemetryCallback)(KestrixHandle* handle, KestrixVehicleState* state, void* user);
typedef void (*KestrixFlightModeCallback)(KestrixHandle* handle, KestrixFlightModeInfo* info, void* user);
typedef void (*KestrixCommandAckCallback)(KestrixHandle* handle, KestrixCommandAck* ack, void* user);
typedef void (*KestrixStatusTextCallback)(KestrixHandle* handle, KestrixStatusText* text, void* user);
typedef void (*KestrixCalibrationCallback)(KestrixHandle* handle, KestrixCalibrationEvent* event, void* user);
/* items: count consecutive records (or null), released with one kestrix_free_buffer, also when count is 0. */
typedef void (*KestrixMissionDownloadCallback)(KestrixHandle* handle, uint64_t request_id, KestrixVehicleId vehicle,
                                               int32_t status, KestrixMissionItem* items, uint32_t count,
                                               void* user);
typedef void (*KestrixParamValueCallback)(KestrixHandle* handle, KestrixParamValue* value, void* user);
typedef void (*KestrixParamListCallback)(KestrixHandle* handle, KestrixParamListResult* result, void* user);
typedef void (*KestrixParamWriteCallback)(KestrixHandle* handle, KestrixParamWriteResult* result, void* user);
typedef void (*KestrixVehicleInfoCallback)(KestrixHandle* handle, KestrixVehicleInfo* info, void* user);
typedef void (*KestrixRcChannelsCallback)(KestrixHandle* handle, KestrixRcChannels* channels, void* user);
typedef void (*KestrixFtpCallback)(KestrixHandle* handle, KestrixFtpEvent* event, void* user);
typedef void (*KestrixComponentMetadataCallback)(KestrixHandle* handle, KestrixComponentMetadata* metadata,
                                                 void* user);
typedef void (*KestrixControlStateCallback)(KestrixHandle* handle, KestrixControlState* state, void* user);
typedef void (*KestrixSysHealthCallback)(KestrixHandle* handle, KestrixSysHealth* health, void* user);
typedef void (*KestrixEventCallback)(KestrixHandle* handle, KestrixEvent* event, void* user);
typedef void (*KestrixAdsbCallback)(KestrixHandle* handle, KestrixAdsbTraffic* traffic, void* user);

/* ------------------------------------------------------------------------------------------ */
/* The 44 functions. */

/* Lifecycle */
KESTRIX_API uint32_t kestrix_abi_version(void);
KESTRIX_API int32_t kestrix_config_init(KestrixConfig* config);
KESTRIX_API int32_t kestrix_create(const KestrixConfig* config, KestrixHandle** handle);
KESTRIX_API int32_t kestrix_destroy(KestrixHandle* handle);
/* Size query: a null buffer with capacity 0 writes the bytes needed, NUL included, to *length. */
KESTRIX_API int32_t kestrix_last_error_message(KestrixHandle* handle, char* buffer, uint32_t capacity,
                                               uint32_t* length);
KESTRIX_API void kestrix_free_buffer(void* buffer);

/* Links */
KESTRIX_API int32_t kestrix_link_connect(KestrixHandle* handle, const KestrixLinkConfig* config, uint8_t* link_id);
KESTRIX_API int32_t kestrix_link_disconnect(KestrixHandle* handle, uint8_t link_id);
KESTRIX_API int32_t kestrix_link_set_event_callback(KestrixHandle* handle, KestrixLinkStatusCallback callback,
                                                    void* user);

/* Telemetry */
KESTRIX_API int32_t kestrix_telemetry_set_callback(KestrixHandle* handle, KestrixTelemetryCallback callback,
                                                   void* user);

/* Flight modes */
KESTRIX_API int32_t kestrix_flight_mode_set_callback(KestrixHandle* handle, KestrixFlightModeCallback callback,
                                                     void* user);
/* Size query over the vehicle's selectable modes, in entries. */
KESTRIX_API int32_t kestrix_flight_mode_list(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                             KestrixFlightModeOption* buffer, uint32_t capacity, uint32_t* count);
KESTRIX_API int32_t kestrix_flight_mode_send(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                             uint32_t custom_mode);

/* Commands */
KESTRIX_API int32_t kestrix_command_send(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                         const KestrixCommand* command);
KESTRIX_API int32_t kestrix_command_set_ack_callback(KestrixHandle* handle, KestrixCommandAckCallback callback,
                                                     void* user);
KESTRIX_API int32_t kestrix_actuator_test(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                          const KestrixActuatorTest* test);
KESTRIX_API int32_t kestrix_autotune_request(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                             uint64_t request_id);

/* Status texts and calibration */
KESTRIX_API int32_t kestrix_status_text_set_callback(KestrixHandle* handle, KestrixStatusTextCallback callback,
                                                     void* user);
KESTRIX_API int32_t kestrix_calibration_set_callback(KestrixHandle* handle, KestrixCalibrationCallback callback,
                                                     void* user);
/* One calibration at a time per vehicle (5 while one runs; 4 for CompassMot on a vehicle that does not
 * run ArduPilot). Its events follow: starting at once, then running or waiting, and exactly one final
 * event: succeeded, failed (rejected, autopilot, timeout, link lost) or cancelled. */
KESTRIX_API int32_t kestrix_calibration_start(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                              const KestrixCalibrationRequest* request);
/* The vehicle is placed on the side asked for, or CompassMot is to end; 7 when nothing waits for it. */
KESTRIX_API int32_t kestrix_calibration_continue(KestrixHandle* handle, const KestrixVehicleId* vehicle);
/* Tells the vehicle to stop; 7 when no calibration runs. Cancelled is reported when the vehicle
 * takes the cancel (the last of its answers counts); a calibration the vehicle cannot stop is
 * reported with the failure "cancel refused" and stays open until the vehicle restarts.
 * ArduPilot's compass, one-shot and CompassMot calibrations are reported cancelled at once. */
KESTRIX_API int32_t kestrix_calibration_cancel(KestrixHandle* handle, const KestrixVehicleId* vehicle);

/* Missions */
/* Uploads `count` items (none: clears the vehicle's mission) and returns when the transfer has
 * ended: 0 once the vehicle acknowledged the whole mission, else the failure's status (1 items
 * refused, 2 vehicle or link lost, 3 no answer, 5 another transfer runs, 7 from a callback, ...)
 * with its text for kestrix_last_error_message on the calling thread. */
KESTRIX_API int32_t kestrix_mission_upload(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                           const KestrixMissionItem* items, uint32_t count, uint64_t request_id);
KESTRIX_API int32_t kestrix_mission_download(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                             uint64_t request_id);
KESTRIX_API int32_t kestrix_mission_set_download_callback(KestrixHandle* handle,
                                                          KestrixMissionDownloadCallback callback, void* user);

/* Parameters and vehicle identity */
KESTRIX_API int32_t kestrix_param_set_value_callback(KestrixHandle* handle, KestrixParamValueCallback callback,
                                                     void* user);
KESTRIX_API int32_t kestrix_param_set_list_callback(KestrixHandle* handle, KestrixParamListCallback callback,
                                                    void* user);
KESTRIX_API int32_t kestrix_param_set_write_callback(KestrixHandle* handle, KestrixParamWriteCallback callback,
                                                     void* user);
KESTRIX_API int32_t kestrix_param_request_list(KestrixHandle* handle, const KestrixVehicleId* vehicle);
KESTRIX_API int32_t kestrix_param_write(KestrixHandle* handle, const KestrixVehicleId* vehicle, const char* name,
                                        double value, int32_t type);
KESTRIX_API int32_t kestrix_vehicle_info_set_callback(KestrixHandle* handle, KestrixVehicleInfoCallback callback,
                                                      void* user);
KESTRIX_API int32_t kestrix_vehicle_info_request(KestrixHandle* handle, const KestrixVehicleId* vehicle);
KESTRIX_API int32_t kestrix_vehicle_info_get(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                             KestrixVehicleInfo* out);

/* RC channels */
KESTRIX_API int32_t kestrix_rc_channels_set_callback(KestrixHandle* handle, KestrixRcChannelsCallback callback,
                                                     void* user);

/* File transfer and component metadata */
KESTRIX_API int32_t kestrix_ftp_set_callback(KestrixHandle* handle, KestrixFtpCallback callback, void* user);
KESTRIX_API int32_t kestrix_ftp_download(KestrixHandle* handle, const KestrixVehicleId* vehicle, uint64_t request_id,
                                         const char* path);
KESTRIX_API int32_t kestrix_ftp_cancel(KestrixHandle* handle, uint64_t request_id);
KESTRIX_API int32_t kestrix_component_metadata_set_callback(KestrixHandle* handle,
                                                            KestrixComponentMetadataCallback callback, void* user);
KESTRIX_API int32_t kestrix_component_metadata_request(KestrixHandle* handle, const KestrixVehicleId* vehicle);

/* Controller state */
KESTRIX_API int32_t kestrix_control_state_set_callback(KestrixHandle* handle, KestrixControlStateCallback callback,
                                                       void* user);
KESTRIX_API int32_t kestrix_control_state_request_stream(KestrixHandle* handle, const KestrixVehicleId* vehicle,
                                                         int32_t stream);

/* System health, events, ADS-B */
KESTRIX_API int32_t kestrix_sys_health_set_callback(KestrixHandle* handle, KestrixSysHealthCallback callback,
                                                    void* user);
KESTRIX_API int32_t kestrix_event_set_callback(KestrixHandle* handle, KestrixEventCallback callback, void* user);
KESTRIX_API int32_t kestrix_adsb_set_callback(KestrixHandle* handle, KestrixAdsbCallback callback, void* user);

KESTRIX_EXTERN_C_END

#endif /* KESTRIX_CORE_H */
