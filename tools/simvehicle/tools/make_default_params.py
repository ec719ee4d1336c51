#!/usr/bin/env python3
"""Writes the simulator's built-in parameter tables, params/px4.params and params/ardupilot.params,
in QGroundControl's .params format: a realistic set of 1000+ parameters for a PX4 quadcopter and
an ArduCopter quadcopter, with their usual default values.

    python3 tools/simvehicle/tools/make_default_params.py
"""
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "params"
UINT8, INT8, UINT16, INT16, UINT32, INT32, REAL32 = 1, 2, 3, 4, 5, 6, 9


def table():
    return {}


def put(t, name, value, ptype):
    assert len(name) <= 16, name
    assert name not in t, name
    t[name] = (value, ptype)


def px4():
    t = table()
    i = lambda n, v: put(t, n, v, INT32)
    f = lambda n, v: put(t, n, v, REAL32)
    for n, v in [("SYS_AUTOSTART", 4001), ("SYS_AUTOCONFIG", 0), ("SYS_HITL", 0), ("SYS_MC_EST_GROUP", 2),
                 ("SYS_HAS_MAG", 1), ("SYS_HAS_BARO", 1), ("SYS_HAS_GPS", 1), ("SYS_HAS_NUM_ASPD", 0),
                 ("SYS_BL_UPDATE", 0), ("SYS_CAL_ACCEL", 0), ("SYS_CAL_BARO", 0), ("SYS_CAL_GYRO", 0),
                 ("SYS_CAL_TMAX", 10), ("SYS_CAL_TMIN", 5), ("SYS_FAILURE_EN", 0), ("SYS_FAC_CAL_MODE", 0),
                 ("SYS_DM_BACKEND", 0), ("SYS_STCK_EN", 1), ("SYS_USB_AUTO", 2), ("SYS_VEHICLE_RESP", 0),
                 ("MAV_SYS_ID", 1), ("MAV_COMP_ID", 1), ("MAV_TYPE", 2), ("MAV_PROTO_VER", 0),
                 ("MAV_SIK_RADIO_ID", 0), ("MAV_USEHILGPS", 0), ("MAV_FWDEXTSP", 1), ("MAV_HASH_CHK_EN", 1),
                 ("MAV_HB_FORW_EN", 1), ("MAV_ODOM_LP", 0), ("MAV_RADIO_TOUT", 5), ("MAV_S_FORWARD", 0),
                 ("MAV_S_MODE", 0), ("MAV_S_RATE", 0),
                 ("COM_ARM_WO_GPS", 1), ("COM_ARM_SWISBTN", 0), ("COM_ARM_MAG_ANG", 60), ("COM_ARM_MAG_STR", 1),
                 ("COM_ARM_EKF_HGT", 1), ("COM_ARM_CHK_ESCS", 0), ("COM_ARM_SDCARD", 1), ("COM_ARM_AUTH_REQ", 0),
                 ("COM_ARM_AUTH_ID", 10), ("COM_ARM_AUTH_MET", 0), ("COM_ARM_ODID", 0), ("COM_ARM_HFLT_CHK", 1),
                 ("COM_ARMABLE", 1), ("COM_DL_LOSS_T", 10), ("COM_FAIL_ACT_T", 5), ("COM_FLTMODE1", -1),
                 ("COM_FLTMODE2", -1), ("COM_FLTMODE3", -1), ("COM_FLTMODE4", -1), ("COM_FLTMODE5", -1),
                 ("COM_FLTMODE6", -1), ("COM_FLIGHT_UUID", 12), ("COM_HLDL_LOSS_T", 120), ("COM_HLDL_REG_T", 0),
                 ("COM_HOME_EN", 1), ("COM_HOME_IN_AIR", 0), ("COM_IMB_PROP_ACT", 0), ("COM_LOW_BAT_ACT", 0),
                 ("COM_MOT_TEST_EN", 1), ("COM_OBL_RC_ACT", 0), ("COM_OBS_AVOID", 0), ("COM_POSCTL_NAVL", 0),
                 ("COM_POWER_COUNT", 1), ("COM_PREARM_MODE", 0), ("COM_RC_IN_MODE", 3), ("COM_RCL_EXCEPT", 0),
                 ("COM_TAKEOFF_ACT", 0), ("COM_FLT_PROFILE", 0), ("COM_FORCE_SAFETY", 0), ("COM_MODE_ARM_CHK", 0),
                 ("COM_QC_ACT", 0), ("COM_RC_OVERRIDE", 1), ("COM_THROW_EN", 0), ("COM_ACT_FAIL_ACT", 0),
                 ("COM_DLL_EXCEPT", 0), ("COM_ARM_IMU_ACC", 1)]:
        i(n, v)
    for n, v in [("COM_DISARM_LAND", 2.0), ("COM_DISARM_PRFLT", 10.0), ("COM_RC_LOSS_T", 0.5),
                 ("COM_RC_STICK_OV", 30.0), ("COM_ARM_EKF_POS", 0.5), ("COM_ARM_EKF_VEL", 0.5),
                 ("COM_ARM_EKF_YAW", 0.5), ("COM_ARM_IMU_GYR", 0.25), ("COM_CPU_MAX", 95.0),
                 ("COM_EF_THROT", 0.5), ("COM_EF_TIME", 10.0), ("COM_KILL_DISARM", 5.0), ("COM_LKDOWN_TKO", 3.0),
                 ("COM_OF_LOSS_T", 1.0), ("COM_POS_FS_EPH", 5.0), ("COM_POS_LOW_EPH", -1.0), ("COM_SPOOLUP_TIME", 1.0),
                 ("COM_VEL_FS_EVH", 1.0), ("COM_WIND_MAX", -1.0), ("COM_WIND_WARN", -1.0), ("COM_FLT_TIME_MAX", -1.0),
                 ("COM_THROW_SPEED", 5.0), ("COM_POS_FS_DELAY", 1.0), ("COM_RAM_MAX", 95.0), ("COM_LOW_BAT_T", 0.0)]:
        f(n, v)
    for n, v in [("MPC_XY_CRUISE", 5.0), ("MPC_XY_VEL_MAX", 12.0), ("MPC_XY_P", 0.95), ("MPC_XY_VEL_P_ACC", 1.8),
                 ("MPC_XY_VEL_I_ACC", 0.4), ("MPC_XY_VEL_D_ACC", 0.2), ("MPC_XY_ERR_MAX", 2.0), ("MPC_XY_MAN_EXPO", 0.6),
                 ("MPC_XY_TRAJ_P", 0.5), ("MPC_Z_P", 1.0), ("MPC_Z_VEL_P_ACC", 4.0), ("MPC_Z_VEL_I_ACC", 2.0),
                 ("MPC_Z_VEL_D_ACC", 0.0), ("MPC_Z_VEL_MAX_UP", 3.0), ("MPC_Z_VEL_MAX_DN", 1.5), ("MPC_Z_V_AUTO_UP", 3.0),
                 ("MPC_Z_V_AUTO_DN", 1.5), ("MPC_Z_MAN_EXPO", 0.6), ("MPC_ACC_HOR", 3.0), ("MPC_ACC_HOR_MAX", 5.0),
                 ("MPC_ACC_UP_MAX", 4.0), ("MPC_ACC_DOWN_MAX", 3.0), ("MPC_JERK_AUTO", 4.0), ("MPC_JERK_MAX", 8.0),
                 ("MPC_LAND_SPEED", 0.7), ("MPC_LAND_CRWL", 0.3), ("MPC_LAND_ALT1", 10.0), ("MPC_LAND_ALT2", 5.0),
                 ("MPC_LAND_ALT3", 1.0), ("MPC_LAND_RADIUS", 1000.0), ("MPC_TKO_SPEED", 1.5), ("MPC_TKO_RAMP_T", 3.0),
                 ("MPC_THR_HOVER", 0.5), ("MPC_THR_MIN", 0.12), ("MPC_THR_MAX", 1.0), ("MPC_THR_XY_MARG", 0.3),
                 ("MPC_MANTHR_MIN", 0.08), ("MPC_MAN_TILT_MAX", 35.0), ("MPC_MAN_Y_MAX", 150.0), ("MPC_MAN_Y_TAU", 0.08),
                 ("MPC_TILTMAX_AIR", 45.0), ("MPC_TILTMAX_LND", 12.0), ("MPC_HOLD_DZ", 0.1), ("MPC_HOLD_MAX_XY", 0.8),
                 ("MPC_HOLD_MAX_Z", 0.6), ("MPC_VEL_MANUAL", 10.0), ("MPC_VEL_MAN_BACK", -1.0), ("MPC_VEL_MAN_SIDE", -1.0),
                 ("MPC_VEL_LP", 5.0), ("MPC_VEL_NF_FRQ", 0.0), ("MPC_VEL_NF_BW", 5.0), ("MPC_VELD_LP", 5.0),
                 ("MPC_XY_VEL_ALL", -10.0), ("MPC_Z_VEL_ALL", -3.0), ("MPC_YAWRAUTO_MAX", 45.0), ("MPC_YAWRAUTO_ACC", 20.0),
                 ("MPC_LAND_VEL_XY", 10.0), ("MPC_MIN_ALT", 0.0), ("MPC_SPOOLUP_TIME", 1.0), ("MPC_THR_CURVE", 0.0),
                 ("MPC_TKO_HEIGHT", 0.0), ("MPC_ALT_MODE", 0.0), ("MPC_POS_MODE", 4.0), ("MPC_LAND_RC_HELP", 0.0),
                 ("MPC_USE_HTE", 1.0), ("MPC_YAW_MODE", 0.0)]:
        if n in ("MPC_ALT_MODE", "MPC_POS_MODE", "MPC_LAND_RC_HELP", "MPC_USE_HTE", "MPC_YAW_MODE", "MPC_THR_CURVE"):
            i(n, int(v))
        else:
            f(n, v)
    for axis in ("ROLL", "PITCH"):
        f(f"MC_{axis}_P", 6.5)
        f(f"MC_{axis}RATE_P", 0.15)
        f(f"MC_{axis}RATE_I", 0.2)
        f(f"MC_{axis}RATE_D", 0.003)
        f(f"MC_{axis}RATE_FF", 0.0)
        f(f"MC_{axis}RATE_K", 1.0)
        f(f"MC_{axis}RATE_MAX", 220.0)
        f(f"MC_{axis[0]}R_INT_LIM", 0.3)
        f(f"MC_ACRO_{axis[0]}_MAX", 720.0)
    f("MC_YAW_P", 2.8)
    f("MC_YAWRATE_P", 0.2)
    f("MC_YAWRATE_I", 0.1)
    f("MC_YAWRATE_D", 0.0)
    f("MC_YAWRATE_FF", 0.0)
    f("MC_YAWRATE_K", 1.0)
    f("MC_YAWRATE_MAX", 200.0)
    f("MC_YR_INT_LIM", 0.3)
    f("MC_ACRO_Y_MAX", 540.0)
    for n, v in [("MC_ACRO_EXPO", 0.69), ("MC_ACRO_EXPO_Y", 0.69), ("MC_ACRO_SUPEXPO", 0.7), ("MC_ACRO_SUPEXPOY", 0.7),
                 ("MC_YAW_WEIGHT", 0.4), ("MC_MAN_TILT_TAU", 0.0), ("MC_DTERM_CUTOFF", 0.0), ("MC_AIRMODE", 0),
                 ("MC_BAT_SCALE_EN", 0), ("MC_AT_EN", 0), ("MC_AT_APPLY", 1), ("MC_AT_RISE_TIME", 0.14),
                 ("MC_AT_SYSID_AMP", 0.7), ("MC_ORBIT_RAD_MAX", 1000.0), ("MC_ORBIT_YAW_MOD", 0), ("MC_SLOW_DEF_HVEL", 3.0),
                 ("MC_SLOW_DEF_VVEL", 1.0), ("MC_SLOW_DEF_YAWR", 45.0), ("MC_SLOW_MAP_HVEL", 0), ("MC_SLOW_MAP_VVEL", 0),
                 ("MC_SLOW_MAP_YAWR", 0), ("MC_YAWRATE_MAX_2", 200.0)]:
        (i if isinstance(v, int) else f)(n, v)
    for n, v in [("NAV_ACC_RAD", 2.0), ("NAV_MC_ALT_RAD", 0.8), ("NAV_FW_ALT_RAD", 10.0), ("NAV_FW_ALTL_RAD", 5.0),
                 ("NAV_LOITER_RAD", 80.0), ("NAV_TRAFF_A_HOR", 500.0), ("NAV_TRAFF_A_VER", 500.0), ("NAV_MIN_LTR_ALT", -1.0),
                 ("NAV_FORCE_VT", 1), ("NAV_DLL_ACT", 0), ("NAV_RCL_ACT", 2), ("NAV_TRAFF_AVOID", 1),
                 ("NAV_TRAFF_COLL_T", 60), ("NAV_MIN_GND_DIST", -1.0),
                 ("RTL_RETURN_ALT", 30.0), ("RTL_DESCEND_ALT", 10.0), ("RTL_LAND_DELAY", 0.0), ("RTL_MIN_DIST", 10.0),
                 ("RTL_TYPE", 0), ("RTL_CONE_ANG", 45), ("RTL_PLD_MD", 0), ("RTL_LOITER_RAD", 80.0), ("RTL_HDG_MD", 0),
                 ("RTL_TIME_FACTOR", 1.1), ("RTL_TIME_MARGIN", 100), ("RTL_APPR_FORCE", 0),
                 ("MIS_TAKEOFF_ALT", 2.5), ("MIS_DIST_1WP", 900.0), ("MIS_YAW_TMT", -1.0), ("MIS_YAW_ERR", 12.0),
                 ("MIS_MNT_YAW_CTL", 0), ("MIS_TKO_LAND_REQ", 0), ("MIS_LND_ABRT_ALT", 30), ("MIS_COMMAND_TOUT", 0.0),
                 ("GF_ACTION", 2), ("GF_ALTMODE", 0), ("GF_MAX_HOR_DIST", 0.0), ("GF_MAX_VER_DIST", 0.0),
                 ("GF_PREDICT", 1), ("GF_SOURCE", 0), ("GF_COUNT", -1),
                 ("LNDMC_ALT_MAX", -1.0), ("LNDMC_ROT_MAX", 20.0), ("LNDMC_XY_VEL_MAX", 1.5), ("LNDMC_Z_VEL_MAX", 0.5),
                 ("LNDMC_ALT_GND", 2.0), ("LNDMC_TRIG_TIME", 1.0), ("LNDMC_LOW_T_THR", 0.3),
                 ("THR_MDL_FAC", 0.3), ("TRIM_PITCH", 0.0), ("TRIM_ROLL", 0.0), ("TRIM_YAW", 0.0),
                 ("CBRK_AIRSPD_CHK", 0), ("CBRK_BUZZER", 0), ("CBRK_FLIGHTTERM", 121212), ("CBRK_IO_SAFETY", 22027),
                 ("CBRK_SUPPLY_CHK", 0), ("CBRK_USB_CHK", 197848), ("CBRK_VTOLARMING", 0),
                 ("SDLOG_MODE", 0), ("SDLOG_PROFILE", 1), ("SDLOG_MISSION", 0), ("SDLOG_BACKEND", 3),
                 ("SDLOG_DIRS_MAX", 0), ("SDLOG_UTC_OFFSET", 480), ("SDLOG_BOOT_BAT", 0), ("SDLOG_UUID", 1),
                 ("IMU_GYRO_CUTOFF", 40.0), ("IMU_ACCEL_CUTOFF", 30.0), ("IMU_DGYRO_CUTOFF", 30.0), ("IMU_GYRO_RATEMAX", 400),
                 ("IMU_INTEG_RATE", 200), ("IMU_GYRO_CAL_EN", 1), ("IMU_GYRO_FFT_EN", 0), ("IMU_GYRO_NF0_FRQ", 0.0),
                 ("IMU_GYRO_NF0_BW", 20.0), ("IMU_GYRO_NF1_FRQ", 0.0), ("IMU_GYRO_NF1_BW", 20.0), ("IMU_GYRO_DNF_EN", 0),
                 ("IMU_GYRO_DNF_HMC", 3), ("IMU_GYRO_DNF_MIN", 25.0), ("IMU_GYRO_DNF_BW", 15.0), ("IMU_GYRO_FFT_MIN", 30.0),
                 ("IMU_GYRO_FFT_MAX", 150.0), ("IMU_GYRO_FFT_LEN", 512), ("IMU_GYRO_FFT_SNR", 10.0),
                 ("SENS_BOARD_ROT", 0), ("SENS_BOARD_X_OFF", 0.0), ("SENS_BOARD_Y_OFF", 0.0), ("SENS_BOARD_Z_OFF", 0.0),
                 ("SENS_EN_GPSSIM", 0), ("SENS_EN_BAROSIM", 0), ("SENS_EN_MAGSIM", 0), ("SENS_EN_ARSPDSIM", 0),
                 ("SENS_MAG_MODE", 1), ("SENS_MAG_AUTOCAL", 1), ("SENS_MAG_SIDES", 63), ("SENS_MAG_AUTOROT", 1),
                 ("SENS_BARO_QNH", 1013.25), ("SENS_BARO_RATE", 20.0), ("SENS_IMU_MODE", 1), ("SENS_GPS_MASK", 7),
                 ("SENS_GPS_PRIME", 0), ("SENS_GPS_TAU", 10.0), ("SENS_DPRES_OFF", 0.0), ("SENS_DPRES_ANSC", 0.0),
                 ("SENS_FLOW_ROT", 0), ("SENS_FLOW_MAXHGT", 100.0), ("SENS_FLOW_MINHGT", 0.08), ("SENS_FLOW_MAXR", 8.0),
                 ("SENS_EN_SF1XX", 0), ("SENS_EN_LL40LS", 0), ("SENS_EN_TFMINI", 0), ("SENS_EN_INA226", 0),
                 ("SENS_EN_INA228", 0), ("SENS_EN_INA238", 0), ("SENS_EN_THERMAL", -1), ("SENS_TEMP_ID", 0),
                 ("SENS_EXT_I2C_PRB", 1), ("SENS_INT_BARO_EN", 1), ("SENS_IMU_AUTOCAL", 1), ("SENS_IMU_CLPNOTI", 1),
                 ("SENS_IMU_TEMP", 55.0), ("SENS_IMU_TEMP_FF", 0.05), ("SENS_IMU_TEMP_I", 0.025), ("SENS_IMU_TEMP_P", 1.0),
                 ("ASPD_PRIMARY", 1), ("ASPD_DO_CHECKS", 7), ("ASPD_FALLBACK", 0), ("ASPD_FS_INNOV", 5.0),
                 ("ASPD_FS_INTEG", 10.0), ("ASPD_FS_T_START", -1), ("ASPD_FS_T_STOP", 2), ("ASPD_SCALE_1", 1.0),
                 ("ASPD_SCALE_2", 1.0), ("ASPD_SCALE_3", 1.0), ("ASPD_SCALE_APPLY", 2), ("ASPD_TAS_NOISE", 1.4),
                 ("ASPD_BETA_GATE", 1), ("ASPD_BETA_NOISE", 0.3), ("ASPD_TAS_GATE", 3), ("ASPD_WERR_THR", 0.55),
                 ("ASPD_WIND_NSD", 0.01), ("ASPD_SCALE_NSD", 0.0001),
                 ("UXRCE_DDS_CFG", 0), ("UXRCE_DDS_DOM_ID", 0), ("UXRCE_DDS_KEY", 1), ("UXRCE_DDS_PTCFG", 0),
                 ("UXRCE_DDS_SYNCC", 0), ("UXRCE_DDS_SYNCT", 1), ("UXRCE_DDS_AG_IP", 2130706433), ("UXRCE_DDS_PRT", 8888),
                 ("SER_TEL1_BAUD", 57600), ("SER_TEL2_BAUD", 921600), ("SER_GPS1_BAUD", 0), ("SER_GPS2_BAUD", 0),
                 ("SER_TEL3_BAUD", 57600), ("SER_URT6_BAUD", 57600),
                 ("GPS_1_CONFIG", 201), ("GPS_1_PROTOCOL", 1), ("GPS_1_GNSS", 0), ("GPS_2_CONFIG", 0), ("GPS_2_PROTOCOL", 1),
                 ("GPS_2_GNSS", 0), ("GPS_DUMP_COMM", 0), ("GPS_UBX_DYNMODEL", 7), ("GPS_UBX_MODE", 0), ("GPS_YAW_OFFSET", 0.0),
                 ("GPS_UBX_BAUD2", 230400), ("GPS_UBX_CFG_INTF", 0), ("GPS_SAT_INFO", 0),
                 ("RC_MAP_ROLL", 1), ("RC_MAP_PITCH", 2), ("RC_MAP_THROTTLE", 3), ("RC_MAP_YAW", 4), ("RC_MAP_FLTMODE", 5),
                 ("RC_MAP_FLTM_BTN", 0), ("RC_MAP_KILL_SW", 0), ("RC_MAP_ARM_SW", 0), ("RC_MAP_RETURN_SW", 0),
                 ("RC_MAP_LOITER_SW", 0), ("RC_MAP_OFFB_SW", 0), ("RC_MAP_GEAR_SW", 0), ("RC_MAP_TRANS_SW", 0),
                 ("RC_MAP_AUX1", 0), ("RC_MAP_AUX2", 0), ("RC_MAP_AUX3", 0), ("RC_MAP_AUX4", 0), ("RC_MAP_AUX5", 0),
                 ("RC_MAP_AUX6", 0), ("RC_MAP_PARAM1", 0), ("RC_MAP_PARAM2", 0), ("RC_MAP_PARAM3", 0), ("RC_MAP_ENG_MOT", 0),
                 ("RC_MAP_PAY_SW", 0), ("RC_CHAN_CNT", 0), ("RC_FAILS_THR", 0), ("RC_ARMSWITCH_TH", 0.75),
                 ("RC_RETURN_TH", 0.75), ("RC_LOITER_TH", 0.75), ("RC_OFFB_TH", 0.75), ("RC_KILLSWITCH_TH", 0.75),
                 ("RC_GEAR_TH", 0.75), ("RC_TRANS_TH", 0.75), ("RC_ENG_MOT_TH", 0.75), ("RC_PAYLOAD_TH", 0.75),
                 ("RC_INPUT_PROTO", -1), ("RC_FLT_CUTOFF", 10.0), ("RC_FLT_SMP_RATE", 50.0), ("RC_RSSI_PWM_CHAN", 0),
                 ("RC_RSSI_PWM_MAX", 1000), ("RC_RSSI_PWM_MIN", 2000), ("RC_CRSF_PRT_CFG", 0), ("RC_SBUS_PRT_CFG", 300),
                 ("RC_DSM_PRT_CFG", 0), ("RC_PORT_CONFIG", 300), ("RC_CRSF_TEL_EN", 0),
                 ("MNT_MODE_IN", -1), ("MNT_MODE_OUT", 0), ("MNT_MAV_SYSID", 1), ("MNT_MAV_COMPID", 154),
                 ("MNT_RC_IN_MODE", 1), ("MNT_MAN_PITCH", 0), ("MNT_MAN_ROLL", 0), ("MNT_MAN_YAW", 0),
                 ("MNT_RANGE_PITCH", 90.0), ("MNT_RANGE_ROLL", 90.0), ("MNT_RANGE_YAW", 360.0), ("MNT_OFF_PITCH", 0.0),
                 ("MNT_OFF_ROLL", 0.0), ("MNT_OFF_YAW", 0.0), ("MNT_DO_STAB", 0), ("MNT_LND_P_MIN", -90.0),
                 ("MNT_LND_P_MAX", 90.0), ("MNT_TAU", 0.3), ("MNT_RATE_PITCH", 30.0), ("MNT_RATE_YAW", 30.0),
                 ("TRIG_MODE", 0), ("TRIG_INTERFACE", 4), ("TRIG_INTERVAL", 40.0), ("TRIG_POLARITY", 0),
                 ("TRIG_ACT_TIME", 40.0), ("TRIG_DISTANCE", 25.0), ("TRIG_PINS", 56), ("TRIG_MIN_INTERVA", 1.0),
                 ("TRIG_PWM_NEUTRAL", 1500), ("TRIG_PWM_SHOOT", 1900), ("CAM_CAP_FBACK", 0), ("CAM_CAP_EDGE", 0),
                 ("CAM_CAP_MODE", 0), ("MOT_ORDERING", 0), ("MOT_SLEW_MAX", 0.0), ("THR_MDL_FAC_2", 0.0),
                 ("CA_AIRFRAME", 0), ("CA_METHOD", 1), ("CA_ROTOR_COUNT", 4), ("CA_R_REV", 0), ("CA_SV_CS_COUNT", 0),
                 ("CA_FAILURE_MODE", 0), ("CA_ICE_PERIOD", 0.0), ("CA_SV_TL_COUNT", 0),
                 ("PWM_MAIN_REV", 0), ("PWM_AUX_REV", 0), ("DSHOT_CONFIG", 0), ("DSHOT_3D_ENABLE", 0),
                 ("DSHOT_MIN", 0.055), ("DSHOT_3D_DEAD_H", 1000), ("DSHOT_3D_DEAD_L", 1000), ("DSHOT_BIDIR_EN", 0),
                 ("DSHOT_TEL_CFG", 0), ("MOT_POLE_COUNT", 14), ("ESC_BL_VER", 0), ("UAVCAN_ENABLE", 0),
                 ("UAVCAN_NODE_ID", 1), ("UAVCAN_BITRATE", 1000000), ("UAVCAN_PUB_RTCM", 0), ("UAVCAN_SUB_BAT", 0),
                 ("UAVCAN_SUB_GPS", 1), ("UAVCAN_SUB_MAG", 1), ("UAVCAN_SUB_BARO", 0), ("UAVCAN_SUB_ASPD", 0),
                 ("UAVCAN_SUB_FLOW", 0), ("UAVCAN_SUB_RNG", 0), ("UAVCAN_SUB_BTN", 0), ("UAVCAN_SUB_IMU", 0),
                 ("UAVCAN_ESC_IDLT", 1), ("UAVCAN_LGT_MODE", 1), ("UAVCAN_LGT_NAV", 3), ("UAVCAN_LGT_LAND", 0),
                 ("UAVCAN_LGT_STROB", 1), ("UAVCAN_LGT_ANTCL", 2), ("UAVCAN_RNG_MAX", 200.0), ("UAVCAN_RNG_MIN", 0.3),
                 ("BAT_AVRG_CURRENT", 15.0), ("BAT_LOW_THR", 0.15), ("BAT_CRIT_THR", 0.07), ("BAT_EMERGEN_THR", 0.05),
                 ("BAT_AVRG_CURR", -1.0), ("BAT1_N_CELLS", 4), ("BAT1_CAPACITY", 5000.0), ("BAT1_V_CHARGED", 4.05),
                 ("BAT1_V_EMPTY", 3.6), ("BAT1_V_LOAD_DROP", 0.1), ("BAT1_R_INTERNAL", 0.005), ("BAT1_SOURCE", 0),
                 ("BAT1_V_DIV", 18.1), ("BAT1_A_PER_V", 36.367), ("BAT1_V_CHANNEL", -1), ("BAT1_I_CHANNEL", -1),
                 ("BAT1_I_OVERWRITE", 0.0), ("BAT2_N_CELLS", 0), ("BAT2_CAPACITY", -1.0), ("BAT2_V_CHARGED", 4.05),
                 ("BAT2_V_EMPTY", 3.6), ("BAT2_V_LOAD_DROP", 0.1), ("BAT2_R_INTERNAL", 0.005), ("BAT2_SOURCE", -1),
                 ("BAT2_V_DIV", 18.1), ("BAT2_A_PER_V", 36.367), ("BAT2_V_CHANNEL", -1), ("BAT2_I_CHANNEL", -1),
                 ("BAT_ADC_CHANNEL", -1), ("BAT_V_OFFS_CURR", 0.0), ("BAT_SOURCE", 0), ("BAT_N_CELLS", 4),
                 ("EV_TSK_STAT_DIS", 0), ("EV_TSK_RC_LOSS", 0), ("FD_FAIL_P", 60), ("FD_FAIL_R", 60), ("FD_FAIL_P_TTRI", 0.3),
                 ("FD_FAIL_R_TTRI", 0.3), ("FD_EXT_ATS_EN", 0), ("FD_EXT_ATS_TRIG", 1900), ("FD_ESCS_EN", 1),
                 ("FD_IMB_PROP_THR", 30), ("FD_ACT_EN", 1), ("FD_ACT_MOT_C2T", 2.0), ("FD_ACT_MOT_THR", 0.2),
                 ("FD_ACT_MOT_TOUT", 100), ("FD_ACT_LOW_OFF", 0.1), ("FD_ACT_HIGH_OFF", 0.1),
                 ("CP_DIST", -1.0), ("CP_DELAY", 0.4), ("CP_GUIDE_ANG", 30.0), ("CP_GO_NO_DATA", 0),
                 ("LED_RGB_MAXBRT", 15), ("LED_RGB1_MAXBRT", 15), ("TEL_BST_EN", 0), ("TEL_FRSKY_CONFIG", 0),
                 ("TEL_HOTT_CONFIG", 0), ("PWR_SEL_ENABLE", 0),
                 ("HTE_HT_ERR_INIT", 0.1), ("HTE_HT_NOISE", 0.0036), ("HTE_ACC_GATE", 3.0), ("HTE_THR_RANGE", 0.2),
                 ("HTE_VXY_THR", 10.0), ("HTE_VZ_THR", 2.0), ("FLW_TGT_HT", 8.0), ("FLW_TGT_DST", 8.0),
                 ("FLW_TGT_FA", 180.0), ("FLW_TGT_ALT_M", 0), ("FLW_TGT_MAX_VEL", 5.0), ("FLW_TGT_RS", 0.1),
                 ("PLD_BTOUT", 5.0), ("PLD_HACC_RAD", 0.2), ("PLD_FAPPR_ALT", 0.1), ("PLD_SRCH_ALT", 10.0),
                 ("PLD_SRCH_TOUT", 10.0), ("PLD_MAX_SRCH", 3), ("LTEST_MODE", 0), ("LTEST_SCALE_X", 1.0),
                 ("LTEST_SCALE_Y", 1.0), ("LTEST_SENS_POS_X", 0.0), ("LTEST_SENS_POS_Y", 0.0), ("LTEST_SENS_POS_Z", 0.0),
                 ("LTEST_SENS_ROT", 2), ("LTEST_ACC_UNC", 10.0), ("LTEST_MEAS_UNC", 0.005), ("LTEST_POS_UNC_IN", 0.1),
                 ("LTEST_VEL_UNC_IN", 0.1), ("LTEST_ACC_D_UNC", 0.01), ("LTEST_ACC_T_UNC", 1.0)]:
        (i if isinstance(v, int) else f)(n, v)
    ekf = [("EKF2_EN", 1), ("EKF2_AID_MASK", 1), ("EKF2_HGT_REF", 1), ("EKF2_BARO_CTRL", 1), ("EKF2_GPS_CTRL", 7),
           ("EKF2_RNG_CTRL", 1), ("EKF2_EV_CTRL", 15), ("EKF2_OF_CTRL", 0), ("EKF2_DRAG_CTRL", 0), ("EKF2_IMU_CTRL", 7),
           ("EKF2_MAG_TYPE", 0), ("EKF2_MAG_CHECK", 1), ("EKF2_DECL_TYPE", 7), ("EKF2_GPS_CHECK", 245),
           ("EKF2_MULTI_IMU", 0), ("EKF2_MULTI_MAG", 0), ("EKF2_PREDICT_US", 10000), ("EKF2_SEL_ERR_RED", 0.2),
           ("EKF2_SEL_IMU_RAT", 7.0), ("EKF2_SEL_IMU_ANG", 15.0), ("EKF2_SEL_IMU_ACC", 1.0), ("EKF2_SEL_IMU_VEL", 2.0),
           ("EKF2_ABIAS_INIT", 0.2), ("EKF2_ABL_ACCLIM", 25.0), ("EKF2_ABL_GYRLIM", 3.0), ("EKF2_ABL_LIM", 0.4),
           ("EKF2_ABL_TAU", 0.5), ("EKF2_ACC_B_NOISE", 0.003), ("EKF2_ACC_NOISE", 0.35), ("EKF2_ANGERR_INIT", 0.1),
           ("EKF2_ARSP_THR", 0.0), ("EKF2_ASP_DELAY", 100.0), ("EKF2_AVEL_DELAY", 5.0), ("EKF2_BARO_DELAY", 0.0),
           ("EKF2_BARO_GATE", 5.0), ("EKF2_BARO_NOISE", 3.5), ("EKF2_BCOEF_X", 100.0), ("EKF2_BCOEF_Y", 100.0),
           ("EKF2_BETA_GATE", 5.0), ("EKF2_BETA_NOISE", 0.3), ("EKF2_DRAG_NOISE", 2.5), ("EKF2_EAS_NOISE", 1.4),
           ("EKF2_EVA_NOISE", 0.1), ("EKF2_EVP_GATE", 5.0), ("EKF2_EVP_NOISE", 0.1), ("EKF2_EVV_GATE", 3.0),
           ("EKF2_EVV_NOISE", 0.1), ("EKF2_EV_DELAY", 0.0), ("EKF2_EV_NOISE_MD", 0), ("EKF2_EV_POS_X", 0.0),
           ("EKF2_EV_POS_Y", 0.0), ("EKF2_EV_POS_Z", 0.0), ("EKF2_GBIAS_INIT", 0.1), ("EKF2_GND_EFF_DZ", 4.0),
           ("EKF2_GND_MAX_HGT", 0.5), ("EKF2_GPS_DELAY", 110.0), ("EKF2_GPS_POS_X", 0.0), ("EKF2_GPS_POS_Y", 0.0),
           ("EKF2_GPS_POS_Z", 0.0), ("EKF2_GPS_P_GATE", 5.0), ("EKF2_GPS_P_NOISE", 0.5), ("EKF2_GPS_V_GATE", 5.0),
           ("EKF2_GPS_V_NOISE", 0.3), ("EKF2_GPS_YAW_OFF", 0.0), ("EKF2_GRAV_NOISE", 1.0), ("EKF2_GSF_TAS", 15.0),
           ("EKF2_GYR_B_LIM", 0.15), ("EKF2_GYR_B_NOISE", 0.001), ("EKF2_GYR_NOISE", 0.015), ("EKF2_HDG_GATE", 2.6),
           ("EKF2_HEAD_NOISE", 0.3), ("EKF2_IMU_POS_X", 0.0), ("EKF2_IMU_POS_Y", 0.0), ("EKF2_IMU_POS_Z", 0.0),
           ("EKF2_MAG_ACCLIM", 0.5), ("EKF2_MAG_B_NOISE", 0.0001), ("EKF2_MAG_DECL", 0.0), ("EKF2_MAG_DELAY", 0.0),
           ("EKF2_MAG_E_NOISE", 0.001), ("EKF2_MAG_GATE", 3.0), ("EKF2_MAG_NOISE", 0.05), ("EKF2_MAG_CHK_STR", 0.2),
           ("EKF2_MAG_CHK_INC", 20.0), ("EKF2_MIN_RNG", 0.1), ("EKF2_MCOEF", 0.15), ("EKF2_NOAID_NOISE", 10.0),
           ("EKF2_NOAID_TOUT", 5000000), ("EKF2_OF_DELAY", 20.0), ("EKF2_OF_GATE", 3.0), ("EKF2_OF_N_MAX", 0.5),
           ("EKF2_OF_N_MIN", 0.15), ("EKF2_OF_POS_X", 0.0), ("EKF2_OF_POS_Y", 0.0), ("EKF2_OF_POS_Z", 0.0),
           ("EKF2_OF_QMIN", 1), ("EKF2_RNG_A_HMAX", 5.0), ("EKF2_RNG_A_VMAX", 1.0), ("EKF2_RNG_DELAY", 5.0),
           ("EKF2_RNG_GATE", 5.0), ("EKF2_RNG_NOISE", 0.1), ("EKF2_RNG_PITCH", 0.0), ("EKF2_RNG_POS_X", 0.0),
           ("EKF2_RNG_POS_Y", 0.0), ("EKF2_RNG_POS_Z", 0.0), ("EKF2_RNG_SFE", 0.05), ("EKF2_RNG_QLTY_T", 1.0),
           ("EKF2_RNG_K_GATE", 1.0), ("EKF2_REQ_EPH", 3.0), ("EKF2_REQ_EPV", 5.0), ("EKF2_REQ_GPS_H", 10.0),
           ("EKF2_REQ_HDRIFT", 0.1), ("EKF2_REQ_NSATS", 6), ("EKF2_REQ_PDOP", 2.5), ("EKF2_REQ_SACC", 0.5),
           ("EKF2_REQ_VDRIFT", 0.2), ("EKF2_SCALE_NSD", 0.0001), ("EKF2_SYNT_MAG_Z", 0), ("EKF2_TAS_GATE", 3.0),
           ("EKF2_TAU_POS", 0.25), ("EKF2_TAU_VEL", 0.25), ("EKF2_TERR_GRAD", 0.5), ("EKF2_TERR_NOISE", 5.0),
           ("EKF2_VEL_LIM", 100.0), ("EKF2_WIND_NSD", 0.05), ("EKF2_LOG_VERBOSE", 1), ("EKF2_GPS_MODE", 0),
           ("EKF2_HGT_REF_2", 0), ("EKF2_IMU_ID", 0), ("EKF2_MAG_CHK_ST2", 0), ("EKF2_POS_LOCK", 0),
           ("EKF2_DELAY_MAX", 200.0), ("EKF2_FUSE_BETA", 0), ("EKF2_GSF_EN", 1)]
    for n, v in ekf:
        (i if isinstance(v, int) else f)(n, v)
    for s in range(3):
        for k, v in [("ID", 0), ("PRIO", -1), ("ROT", -1)]:
            if k == "ROT":
                continue
            i(f"CAL_ACC{s}_{k}", v)
            i(f"CAL_GYRO{s}_{k}", v)
            i(f"CAL_BARO{s}_{k}", v)
        for ax in "XYZ":
            f(f"CAL_ACC{s}_{ax}OFF", 0.0)
            f(f"CAL_ACC{s}_{ax}SCALE", 1.0)
            f(f"CAL_ACC{s}_{ax}TCO", 0.0)
            f(f"CAL_GYRO{s}_{ax}OFF", 0.0)
            f(f"CAL_GYRO{s}_{ax}TCO", 0.0)
        i(f"CAL_ACC{s}_ROT", -1)
        i(f"CAL_GYRO{s}_ROT", -1)
        f(f"CAL_BARO{s}_OFF", 0.0)
    for s in range(4):
        i(f"CAL_MAG{s}_ID", 0)
        i(f"CAL_MAG{s}_PRIO", -1)
        i(f"CAL_MAG{s}_ROT", -1)
        for ax in "XYZ":
            f(f"CAL_MAG{s}_{ax}OFF", 0.0)
            f(f"CAL_MAG{s}_{ax}SCALE", 1.0)
            f(f"CAL_MAG{s}_{ax}ODIAG", 0.0)
            f(f"CAL_MAG{s}_{ax}COMP", 0.0)
    i("CAL_MAG_COMP_TYP", 0)
    i("CAL_MAG_SIDES", 63)
    for n in range(1, 17):
        i(f"PWM_MAIN_FUNC{n}", 100 + n if n <= 4 else 0)
        i(f"PWM_MAIN_MIN{n}", 1000)
        i(f"PWM_MAIN_MAX{n}", 2000)
        i(f"PWM_MAIN_DIS{n}", 900)
        i(f"PWM_MAIN_FAIL{n}", -1)
    for n in range(1, 9):
        i(f"PWM_AUX_FUNC{n}", 0)
        i(f"PWM_AUX_MIN{n}", 1000)
        i(f"PWM_AUX_MAX{n}", 2000)
        i(f"PWM_AUX_DIS{n}", 1500)
        i(f"PWM_AUX_FAIL{n}", -1)
        i(f"UAVCAN_EC_FUNC{n}", 0)
        i(f"UAVCAN_EC_MIN{n}", 1)
        i(f"UAVCAN_EC_MAX{n}", 8191)
        i(f"UAVCAN_EC_FAIL{n}", -1)
        i(f"UAVCAN_SV_FUNC{n}", 0)
        i(f"UAVCAN_SV_MIN{n}", 0)
        i(f"UAVCAN_SV_MAX{n}", 1000)
        i(f"UAVCAN_SV_DIS{n}", 500)
    for n in range(4):
        i(f"PWM_MAIN_TIM{n}", 400)
        i(f"PWM_AUX_TIM{n}", 50)
    positions = [(0.15, 0.25), (-0.15, -0.25), (0.15, -0.25), (-0.15, 0.25)]
    for r in range(12):
        px, py = positions[r] if r < 4 else (0.0, 0.0)
        f(f"CA_ROTOR{r}_PX", px)
        f(f"CA_ROTOR{r}_PY", py)
        f(f"CA_ROTOR{r}_PZ", 0.0)
        f(f"CA_ROTOR{r}_AX", 0.0)
        f(f"CA_ROTOR{r}_AY", 0.0)
        f(f"CA_ROTOR{r}_AZ", -1.0)
        f(f"CA_ROTOR{r}_CT", 6.5)
        f(f"CA_ROTOR{r}_KM", 0.05 if r in (0, 1) else -0.05)
        i(f"CA_ROTOR{r}_TILT", 0)
    for s in range(8):
        i(f"CA_SV_CS{s}_TYPE", 0)
        f(f"CA_SV_CS{s}_TRIM", 0.0)
        f(f"CA_SV_CS{s}_TRQ_P", 0.0)
        f(f"CA_SV_CS{s}_TRQ_R", 0.0)
        f(f"CA_SV_CS{s}_TRQ_Y", 0.0)
    for c in range(1, 19):
        f(f"RC{c}_MIN", 1000.0)
        f(f"RC{c}_MAX", 2000.0)
        f(f"RC{c}_TRIM", 1000.0 if c == 3 else 1500.0)
        f(f"RC{c}_REV", 1.0)
        f(f"RC{c}_DZ", 10.0 if c <= 4 else 0.0)
    for m in range(3):
        for k, v in [("CONFIG", 101 if m == 0 else 0), ("MODE", 0), ("RATE", 1200), ("FORWARD", 1 if m == 0 else 0),
                     ("RADIO_CTL", 1), ("FLOW_CTRL", 2), ("BROADCAST", 1), ("UDP_PRT", 14556 if m == 0 else 0),
                     ("REMOTE_PRT", 14550 if m == 0 else 0), ("HL_FREQ", 0)]:
            if k == "HL_FREQ":
                f(f"MAV_{m}_{k}", 0.0)
            else:
                i(f"MAV_{m}_{k}", v)
    for ax in "XYZ":
        f(f"SENS_FLOW_{ax}OFF" if ax != "Z" else "SENS_FLOW_SCALE", 0.0 if ax != "Z" else 1.0)
    return t


def ardupilot():
    t = table()
    i8 = lambda n, v: put(t, n, v, INT8)
    i16 = lambda n, v: put(t, n, v, INT16)
    i32 = lambda n, v: put(t, n, v, INT32)
    f = lambda n, v: put(t, n, v, REAL32)
    for n, v, fn in [("FORMAT_VERSION", 120, i16), ("SYSID_THISMAV", 1, i16), ("SYSID_MYGCS", 255, i16),
                 ("SYSID_ENFORCE", 0, i8), ("FRAME_CLASS", 1, i8), ("FRAME_TYPE", 1, i8), ("DISARM_DELAY", 10, i8),
                 ("ANGLE_MAX", 3000, i16), ("PILOT_SPEED_UP", 250, i16), ("PILOT_SPEED_DN", 0, i16),
                 ("PILOT_ACCEL_Z", 250, i16), ("PILOT_THR_FILT", 0.0, f), ("PILOT_TKOFF_ALT", 0.0, f),
                 ("PILOT_THR_BHV", 0, i16), ("PILOT_Y_RATE", 202.5, f), ("PILOT_Y_EXPO", 0.0, f), ("PILOT_Y_RATE_TC", 0.0, f),
                 ("THR_DZ", 100, i16), ("FS_THR_ENABLE", 1, i8), ("FS_THR_VALUE", 975, i16), ("FS_GCS_ENABLE", 0, i8),
                 ("FS_GCS_TIMEOUT", 5.0, f), ("FS_EKF_ACTION", 1, i8), ("FS_EKF_THRESH", 0.8, f), ("FS_CRASH_CHECK", 1, i8),
                 ("FS_VIBE_ENABLE", 1, i8), ("FS_OPTIONS", 16, i32), ("FS_DR_ENABLE", 2, i8), ("FS_DR_TIMEOUT", 30, i16),
                 ("FLTMODE_CH", 5, i8), ("FLTMODE1", 0, i8), ("FLTMODE2", 2, i8), ("FLTMODE3", 5, i8), ("FLTMODE4", 3, i8),
                 ("FLTMODE5", 6, i8), ("FLTMODE6", 9, i8), ("SIMPLE", 0, i8), ("SUPER_SIMPLE", 0, i8),
                 ("RTL_ALT", 1500, i32), ("RTL_ALT_FINAL", 0, i16), ("RTL_CLIMB_MIN", 0, i16), ("RTL_CONE_SLOPE", 3.0, f),
                 ("RTL_LOIT_TIME", 5000, i32), ("RTL_SPEED", 0, i16), ("RTL_ALT_TYPE", 0, i8), ("RTL_OPTIONS", 0, i32),
                 ("LAND_SPEED", 50, i16), ("LAND_SPEED_HIGH", 0, i16), ("LAND_ALT_LOW", 1000, i16), ("LAND_REPOSITION", 1, i8),
                 ("LAND_TYPE", 0, i8), ("WP_YAW_BEHAVIOR", 2, i8), ("WP_NAVALT_MIN", 0.0, f), ("ACRO_TRAINER", 2, i8),
                 ("ACRO_RP_EXPO", 0.3, f), ("ACRO_Y_EXPO", 0.0, f), ("ACRO_THR_MID", 0.0, f), ("ACRO_OPTIONS", 0, i8),
                 ("ACRO_RP_RATE", 360.0, f), ("ACRO_Y_RATE", 202.5, f), ("ACRO_BAL_PITCH", 1.0, f), ("ACRO_BAL_ROLL", 1.0, f),
                 ("ARMING_CHECK", 1, i32), ("ARMING_ACCTHRESH", 0.75, f), ("ARMING_RUDDER", 2, i8), ("ARMING_MIS_ITEMS", 0, i32),
                 ("ARMING_OPTIONS", 0, i32), ("ARMING_MAGTHRESH", 100, i16), ("ARMING_REQUIRE", 1, i8),
                 ("ARMING_CRSDP_IGN", 0, i8), ("ARMING_SKIPCHK", 0, i32),
                 ("LOG_BITMASK", 176126, i32), ("LOG_BACKEND_TYPE", 1, i8), ("LOG_FILE_BUFSIZE", 200, i16),
                 ("LOG_DISARMED", 0, i8), ("LOG_REPLAY", 0, i8), ("LOG_FILE_DSRMROT", 0, i8), ("LOG_MAV_BUFSIZE", 8, i8),
                 ("LOG_FILE_TIMEOUT", 5, i16), ("LOG_FILE_MB_FREE", 500, i16), ("LOG_FILE_RATEMAX", 0.0, f),
                 ("LOG_MAV_RATEMAX", 0.0, f), ("LOG_BLK_RATEMAX", 0.0, f), ("LOG_DARM_RATEMAX", 0.0, f), ("LOG_MAX_FILES", 500, i16),
                 ("ESC_CALIBRATION", 0, i8), ("TUNE", 0, i8), ("TUNE_MIN", 0.0, f), ("TUNE_MAX", 0.0, f),
                 ("THROW_MOT_START", 0, i8), ("THROW_NEXTMODE", 18, i8), ("THROW_TYPE", 0, i8), ("THROW_ALT_MIN", 0.0, f),
                 ("THROW_ALT_MAX", 0.0, f), ("GND_EFFECT_COMP", 1, i8), ("DEV_OPTIONS", 0, i32), ("FLIGHT_OPTIONS", 0, i32),
                 ("RNGFND_GAIN", 0.8, f), ("SURFTRAK_MODE", 1, i8), ("SURFTRAK_TC", 1.0, f), ("TKOFF_SLEW_TIME", 2.0, f),
                 ("TKOFF_RPM_MIN", 0, i16), ("GUID_OPTIONS", 0, i32), ("GUID_TIMEOUT", 3.0, f), ("FS_GCS_TIMEOUT2", 5.0, f),
                 ("AUTO_OPTIONS", 0, i32), ("RC_SPEED", 490, i16), ("RC_OVERRIDE_TIME", 3.0, f), ("RC_OPTIONS", 32, i32),
                 ("RC_PROTOCOLS", 1, i32), ("RC_FS_TIMEOUT", 1.0, f), ("CIRCLE_RADIUS", 1000.0, f), ("CIRCLE_RATE", 20.0, f),
                 ("CIRCLE_OPTIONS", 1, i16), ("LOIT_SPEED", 1250.0, f), ("LOIT_ACC_MAX", 500.0, f), ("LOIT_ANG_MAX", 0.0, f),
                 ("LOIT_BRK_ACCEL", 250.0, f), ("LOIT_BRK_DELAY", 1.0, f), ("LOIT_BRK_JERK", 500.0, f),
                 ("WPNAV_SPEED", 1000.0, f), ("WPNAV_RADIUS", 200.0, f), ("WPNAV_SPEED_UP", 250.0, f),
                 ("WPNAV_SPEED_DN", 150.0, f), ("WPNAV_ACCEL", 250.0, f), ("WPNAV_ACCEL_Z", 100.0, f),
                 ("WPNAV_RFND_USE", 1, i8), ("WPNAV_JERK", 1.0, f), ("WPNAV_TER_MARGIN", 10.0, f), ("WPNAV_ACCEL_C", 0.0, f),
                 ("AVOID_ENABLE", 3, i8), ("AVOID_ANGLE_MAX", 1000, i16), ("AVOID_DIST_MAX", 5.0, f), ("AVOID_MARGIN", 2.0, f),
                 ("AVOID_BEHAVE", 0, i8), ("AVOID_BACKUP_SPD", 0.75, f), ("AVOID_ALT_MIN", 0.0, f), ("AVOID_ACCEL_MAX", 3.0, f),
                 ("AVOID_BACKZ_SPD", 0.75, f), ("AVOID_BACKUP_DZ", 0.1, f),
                 ("FENCE_ENABLE", 0, i8), ("FENCE_TYPE", 7, i8), ("FENCE_ACTION", 1, i8), ("FENCE_ALT_MAX", 100.0, f),
                 ("FENCE_RADIUS", 300.0, f), ("FENCE_MARGIN", 2.0, f), ("FENCE_TOTAL", 0, i8), ("FENCE_ALT_MIN", -10.0, f),
                 ("FENCE_RET_RALLY", 0, i8), ("FENCE_RET_ALT", 0, i16), ("FENCE_AUTOENABLE", 0, i8), ("FENCE_OPTIONS", 0, i16),
                 ("RALLY_TOTAL", 0, i8), ("RALLY_LIMIT_KM", 0.3, f), ("RALLY_INCL_HOME", 1, i8),
                 ("MIS_TOTAL", 0, i16), ("MIS_RESTART", 0, i8), ("MIS_OPTIONS", 0, i16),
                 ("TERRAIN_ENABLE", 1, i8), ("TERRAIN_SPACING", 100, i16), ("TERRAIN_OPTIONS", 0, i16),
                 ("TERRAIN_MARGIN", 0.05, f), ("TERRAIN_OFS_MAX", 30.0, f), ("TERRAIN_CACHE_SZ", 12, i16),
                 ("AHRS_GPS_GAIN", 1.0, f), ("AHRS_GPS_USE", 1, i8), ("AHRS_YAW_P", 0.2, f), ("AHRS_RP_P", 0.2, f),
                 ("AHRS_WIND_MAX", 0, i8), ("AHRS_TRIM_X", 0.0, f), ("AHRS_TRIM_Y", 0.0, f), ("AHRS_TRIM_Z", 0.0, f),
                 ("AHRS_ORIENTATION", 0, i8), ("AHRS_COMP_BETA", 0.1, f), ("AHRS_GPS_MINSATS", 6, i8),
                 ("AHRS_EKF_TYPE", 3, i8), ("AHRS_CUSTOM_ROLL", 0.0, f), ("AHRS_CUSTOM_PIT", 0.0, f), ("AHRS_CUSTOM_YAW", 0.0, f),
                 ("AHRS_OPTIONS", 0, i16),
                 ("BRD_SER1_RTSCTS", 2, i8), ("BRD_SER2_RTSCTS", 2, i8), ("BRD_SAFETY_DEFLT", 1, i8), ("BRD_SBUS_OUT", 0, i8),
                 ("BRD_SERIAL_NUM", 0, i32), ("BRD_SAFETY_MASK", 0, i32), ("BRD_HEAT_TARG", -1, i8), ("BRD_BOOT_DELAY", 0, i16),
                 ("BRD_IMUHEAT_P", 200.0, f), ("BRD_IMUHEAT_I", 0.3, f), ("BRD_IMUHEAT_IMAX", 70.0, f),
                 ("BRD_ALT_CONFIG", 0, i8), ("BRD_HEAT_LOWMGN", 0, i8), ("BRD_OPTIONS", 1, i32), ("BRD_VBUS_MIN", 4.3, f),
                 ("BRD_VSERVO_MIN", 0.0, f), ("BRD_SD_SLOWDOWN", 0, i8), ("BRD_PWM_VOLT_SEL", 0, i8), ("BRD_SAFETYOPTION", 3, i16),
                 ("BRD_RTC_TYPES", 1, i8), ("BRD_RTC_TZ_MIN", 480, i16),
                 ("CAN_P1_DRIVER", 0, i8), ("CAN_P2_DRIVER", 0, i8), ("CAN_P1_BITRATE", 1000000, i32),
                 ("CAN_P2_BITRATE", 1000000, i32), ("CAN_D1_PROTOCOL", 1, i8), ("CAN_D2_PROTOCOL", 1, i8),
                 ("CAN_LOGLEVEL", 0, i8), ("CAN_SLCAN_CPORT", 0, i8), ("CAN_SLCAN_SERNUM", -1, i8), ("CAN_SLCAN_TIMOUT", 0, i8),
                 ("NTF_LED_BRIGHT", 3, i8), ("NTF_BUZZ_TYPES", 1, i8), ("NTF_LED_OVERRIDE", 0, i8), ("NTF_DISPLAY_TYPE", 0, i8),
                 ("NTF_OREO_THEME", 0, i8), ("NTF_BUZZ_PIN", 0, i8), ("NTF_LED_TYPES", 199, i32), ("NTF_BUZZ_ON_LVL", 1, i8),
                 ("NTF_BUZZ_VOLUME", 100, i8), ("NTF_LED_LEN", 1, i8),
                 ("SCHED_DEBUG", 0, i8), ("SCHED_LOOP_RATE", 400, i16), ("SCHED_OPTIONS", 0, i8),
                 ("STAT_BOOTCNT", 7, i16), ("STAT_FLTTIME", 0, i32), ("STAT_RUNTIME", 0, i32), ("STAT_RESET", 1, i32),
                 ("COMPASS_ENABLE", 1, i8), ("COMPASS_USE", 1, i8), ("COMPASS_USE2", 1, i8), ("COMPASS_USE3", 1, i8),
                 ("COMPASS_AUTODEC", 1, i8), ("COMPASS_DEC", 0.0, f), ("COMPASS_LEARN", 0, i8), ("COMPASS_MOTCT", 0, i8),
                 ("COMPASS_ORIENT", 0, i8), ("COMPASS_ORIENT2", 0, i8), ("COMPASS_ORIENT3", 0, i8), ("COMPASS_EXTERNAL", 1, i8),
                 ("COMPASS_EXTERN2", 0, i8), ("COMPASS_EXTERN3", 0, i8), ("COMPASS_CAL_FIT", 16.0, f), ("COMPASS_OFFS_MAX", 1800, i16),
                 ("COMPASS_TYPEMASK", 0, i32), ("COMPASS_FLTR_RNG", 0, i8), ("COMPASS_AUTO_ROT", 2, i8), ("COMPASS_OPTIONS", 0, i16),
                 ("COMPASS_SCALE", 0.0, f), ("COMPASS_SCALE2", 0.0, f), ("COMPASS_SCALE3", 0.0, f), ("COMPASS_DISBLMSK", 0, i32),
                 ("COMPASS_PMOT_EN", 0, i8), ("COMPASS_ENABLE2", 0, i8),
                 ("GPS_TYPE", 1, i8), ("GPS_TYPE2", 0, i8), ("GPS_NAVFILTER", 8, i8), ("GPS_AUTO_SWITCH", 1, i8),
                 ("GPS_MIN_DGPS", 100, i8), ("GPS_SBAS_MODE", 2, i8), ("GPS_MIN_ELEV", -100, i8), ("GPS_INJECT_TO", 127, i8),
                 ("GPS_SBP_LOGMASK", -256, i16), ("GPS_RAW_DATA", 0, i8), ("GPS_GNSS_MODE", 0, i8), ("GPS_SAVE_CFG", 2, i8),
                 ("GPS_GNSS_MODE2", 0, i8), ("GPS_AUTO_CONFIG", 1, i8), ("GPS_RATE_MS", 200, i16), ("GPS_RATE_MS2", 200, i16),
                 ("GPS_POS1_X", 0.0, f), ("GPS_POS1_Y", 0.0, f), ("GPS_POS1_Z", 0.0, f), ("GPS_POS2_X", 0.0, f),
                 ("GPS_POS2_Y", 0.0, f), ("GPS_POS2_Z", 0.0, f), ("GPS_DELAY_MS", 0, i16), ("GPS_DELAY_MS2", 0, i16),
                 ("GPS_BLEND_MASK", 5, i8), ("GPS_DRV_OPTIONS", 0, i16), ("GPS_COM_PORT", 1, i8), ("GPS_COM_PORT2", 1, i8),
                 ("GPS_PRIMARY", 0, i8), ("GPS_CAN_NODEID1", 0, i32), ("GPS_CAN_NODEID2", 0, i32), ("GPS1_CAN_OVRIDE", 0, i32),
                 ("GPS2_CAN_OVRIDE", 0, i32), ("GPS_MB1_TYPE", 0, i8), ("GPS_MB2_TYPE", 0, i8), ("GPS_HDOP_GOOD", 140, i16),
                 ("MOT_SPIN_ARM", 0.1, f), ("MOT_SPIN_MIN", 0.15, f), ("MOT_SPIN_MAX", 0.95, f), ("MOT_THST_EXPO", 0.65, f),
                 ("MOT_THST_HOVER", 0.35, f), ("MOT_HOVER_LEARN", 2, i8), ("MOT_PWM_TYPE", 0, i8), ("MOT_PWM_MIN", 1000, i16),
                 ("MOT_PWM_MAX", 2000, i16), ("MOT_BAT_VOLT_MAX", 0.0, f), ("MOT_BAT_VOLT_MIN", 0.0, f),
                 ("MOT_BAT_CURR_MAX", 0.0, f), ("MOT_BAT_CURR_TC", 5.0, f), ("MOT_BAT_IDX", 0, i8), ("MOT_SLEW_UP_TIME", 0.0, f),
                 ("MOT_SLEW_DN_TIME", 0.0, f), ("MOT_SAFE_DISARM", 0, i8), ("MOT_SAFE_TIME", 1.0, f), ("MOT_SPOOL_TIME", 0.5, f),
                 ("MOT_BOOST_SCALE", 0.0, f), ("MOT_YAW_HEADROOM", 200, i16), ("MOT_THST_HOVER_2", 0.35, f),
                 ("MOT_OPTIONS", 0, i16), ("MOT_SPOOL_TIM_DN", 0.0, f), ("MOT_YAW_SV_ANGLE", 30.0, f),
                 ("INS_GYRO_FILTER", 20, i16), ("INS_ACCEL_FILTER", 20, i16), ("INS_USE", 1, i8), ("INS_USE2", 1, i8),
                 ("INS_USE3", 1, i8), ("INS_STILL_THRESH", 2.5, f), ("INS_GYR_CAL", 1, i8), ("INS_TRIM_OPTION", 1, i8),
                 ("INS_ACC_BODYFIX", 2, i8), ("INS_FAST_SAMPLE", 1, i8), ("INS_ENABLE_MASK", 127, i8),
                 ("INS_GYRO_RATE", 0, i8), ("INS_LOG_BAT_CNT", 1024, i16), ("INS_LOG_BAT_MASK", 0, i8),
                 ("INS_LOG_BAT_OPT", 0, i8), ("INS_LOG_BAT_LGIN", 20, i8), ("INS_LOG_BAT_LGCT", 32, i8), ("INS_RAW_LOG_OPT", 0, i16),
                 ("INS_TCAL_OPTIONS", 0, i32), ("INS_ACC_ID", 0, i32), ("INS_ACC2_ID", 0, i32), ("INS_ACC3_ID", 0, i32),
                 ("INS_GYR_ID", 0, i32), ("INS_GYR2_ID", 0, i32), ("INS_GYR3_ID", 0, i32), ("INS_GYRO_FILTER2", 20, i16),
                 ("EK3_ENABLE", 1, i8), ("EK2_ENABLE", 0, i8)]:
        fn(n, v)
    for axis, p, i, d in (("RLL", 0.135, 0.135, 0.0036), ("PIT", 0.135, 0.135, 0.0036), ("YAW", 0.18, 0.018, 0.0)):
        f(f"ATC_RAT_{axis}_P", p)
        f(f"ATC_RAT_{axis}_I", i)
        f(f"ATC_RAT_{axis}_D", d)
        f(f"ATC_RAT_{axis}_FF", 0.0)
        f(f"ATC_RAT_{axis}_IMAX", 0.5)
        f(f"ATC_RAT_{axis}_FLTT", 20.0 if axis != "YAW" else 20.0)
        f(f"ATC_RAT_{axis}_FLTE", 0.0 if axis != "YAW" else 2.5)
        f(f"ATC_RAT_{axis}_FLTD", 20.0 if axis != "YAW" else 0.0)
        f(f"ATC_RAT_{axis}_SMAX", 0.0)
        f(f"ATC_RAT_{axis}_PDMX", 0.0)
        f(f"ATC_RAT_{axis}_D_FF", 0.0)
        i8(f"ATC_RAT_{axis}_NTF", 0)
        i8(f"ATC_RAT_{axis}_NEF", 0)
        f(f"ATC_ANG_{axis}_P", 4.5)
        f(f"ATC_ACCEL_{axis[0]}_MAX", 110000.0 if axis != "YAW" else 27000.0)
        f(f"ATC_RATE_{axis[0]}_MAX", 0.0)
    for n, v in [("ATC_SLEW_YAW", 6000.0), ("ATC_THR_MIX_MIN", 0.1), ("ATC_THR_MIX_MAX", 0.5), ("ATC_THR_MIX_MAN", 0.1),
                 ("ATC_ANGLE_BOOST", 1.0), ("ATC_INPUT_TC", 0.15), ("ATC_LAND_R_MULT", 1.0), ("ATC_LAND_P_MULT", 1.0),
                 ("ATC_LAND_Y_MULT", 1.0), ("ATC_THR_G_BOOST", 0.0)]:
        f(n, v)
    i8("ATC_RATE_FF_ENAB", 1)
    for axis, p, i, d in (("POSXY", 1.0, 0, 0), ("POSZ", 1.0, 0, 0), ("VELXY", 2.0, 1.0, 0.5), ("VELZ", 5.0, 0, 0),
                          ("ACCZ", 0.5, 1.0, 0.0)):
        f(f"PSC_{axis}_P", p)
        if axis in ("VELXY", "ACCZ"):
            f(f"PSC_{axis}_I", i)
            f(f"PSC_{axis}_D", d)
            f(f"PSC_{axis}_IMAX", 1000.0 if axis == "VELXY" else 800.0)
            f(f"PSC_{axis}_FF", 0.0)
            f(f"PSC_{axis}_FLTD", 5.0)
            f(f"PSC_{axis}_FLTE", 5.0 if axis == "VELXY" else 0.0)
            f(f"PSC_{axis}_SMAX", 0.0)
            f(f"PSC_{axis}_PDMX", 0.0)
            f(f"PSC_{axis}_D_FF", 0.0)
            i8(f"PSC_{axis}_NTF", 0)
            i8(f"PSC_{axis}_NEF", 0)
    for n, v in [("PSC_ACC_XY_FILT", 2.0), ("PSC_ANGLE_MAX", 0.0), ("PSC_JERK_XY", 5.0), ("PSC_JERK_Z", 5.0),
                 ("PSC_ACCZ_FLTT", 0.0), ("PSC_VELZ_FLTE", 0.0), ("PSC_VELZ_FF", 0.0)]:
        f(n, v)
    for c in range(1, 17):
        i16(f"SERVO{c}_MIN", 1100)
        i16(f"SERVO{c}_MAX", 1900)
        i16(f"SERVO{c}_TRIM", 1500)
        i8(f"SERVO{c}_REVERSED", 0)
        i16(f"SERVO{c}_FUNCTION", 32 + c if c <= 4 else 0)
        i16(f"RC{c}_MIN", 1100)
        i16(f"RC{c}_MAX", 1900)
        i16(f"RC{c}_TRIM", 1100 if c == 3 else 1500)
        i8(f"RC{c}_REVERSED", 0)
        i16(f"RC{c}_DZ", 30 if c <= 4 else 0)
        i16(f"RC{c}_OPTION", 0)
    for n, v in [("SERVO_RATE", 50), ("SERVO_DSHOT_RATE", 0), ("SERVO_DSHOT_ESC", 0), ("SERVO_AUTO_TRIM", 0),
                 ("SERVO_GPIO_MASK", 0), ("SERVO_RC_FS_MSK", 0), ("SERVO_32_ENABLE", 0), ("SERVO_BLH_MASK", 0),
                 ("SERVO_BLH_OTYPE", 0), ("SERVO_BLH_PORT", 0), ("SERVO_BLH_POLES", 14), ("SERVO_BLH_TRATE", 10),
                 ("SERVO_BLH_DEBUG", 0), ("SERVO_BLH_TMOUT", 0), ("SERVO_BLH_3DMASK", 0), ("SERVO_BLH_BDMASK", 0),
                 ("SERVO_BLH_RVMASK", 0), ("SERVO_BLH_AUTO", 0), ("SERVO_BLH_TEST", 0), ("SERVO_FTW_MASK", 0)]:
        i16(n, v)
    for s in range(8):
        i32(f"SERIAL{s}_BAUD", (115, 57, 57, 38, 38, 57, 57, 57)[s])
        i8(f"SERIAL{s}_PROTOCOL", (2, 2, 2, 5, -1, -1, -1, -1)[s])
        i16(f"SERIAL{s}_OPTIONS", 0)
    for n, v in [("SERIAL_PASS1", 0), ("SERIAL_PASS2", -1), ("SERIAL_PASSTIMO", 15)]:
        i8(n, v)
    for s in range(7):
        for k, v in [("RAW_SENS", 0), ("EXT_STAT", 0), ("RC_CHAN", 0), ("RAW_CTRL", 0), ("POSITION", 0),
                     ("EXTRA1", 0), ("EXTRA2", 0), ("EXTRA3", 0), ("PARAMS", 0), ("ADSB", 0)]:
            i16(f"SR{s}_{k}", v)
    for b, prefix in ((1, "BATT"), (2, "BATT2")):
        for n, v, fn in [("MONITOR", 4 if b == 1 else 0, i8), ("CAPACITY", 5200 if b == 1 else 3300, i32),
                         ("VOLT_PIN", 13, i8), ("CURR_PIN", 12, i8), ("VOLT_MULT", 10.1, f), ("AMP_PERVLT", 17.0, f),
                         ("AMP_OFFSET", 0.0, f), ("WATT_MAX", 0, i16), ("SERIAL_NUM", -1, i32), ("LOW_TIMER", 10, i8),
                         ("FS_VOLTSRC", 0, i8), ("LOW_VOLT", 10.5, f), ("LOW_MAH", 0.0, f), ("CRT_VOLT", 0.0, f),
                         ("CRT_MAH", 0.0, f), ("FS_LOW_ACT", 0, i8), ("FS_CRT_ACT", 0, i8), ("ARM_VOLT", 0.0, f),
                         ("ARM_MAH", 0, i32), ("OPTIONS", 0, i32), ("ESC_INDEX", 0, i8), ("SHUNT", 0.0005, f),
                         ("MAX_VOLT", 16.8, f), ("MAX_AMPS", 90.0, f), ("I2C_BUS", 0, i8), ("I2C_ADDR", 0, i8)]:
            fn(f"{prefix}_{n}", v)
    for s, suffix in ((1, ""), (2, "2"), (3, "3")):
        for ax in "XYZ":
            f(f"COMPASS_OFS{suffix}_{ax}", 0.0)
            f(f"COMPASS_DIA{suffix}_{ax}", 1.0)
            f(f"COMPASS_ODI{suffix}_{ax}", 0.0)
            f(f"COMPASS_MOT{suffix}_{ax}", 0.0)
            f(f"COMPASS_POS{suffix}{ax}" if suffix else f"COMPASS_POS{ax}", 0.0)
        i32(f"COMPASS_DEV_ID{suffix}", 0)
        i32(f"COMPASS_PRIO{s}_ID", 0)
    for n in range(4, 9):
        i32(f"COMPASS_DEV_ID{n}", 0)
    for s, suffix in ((1, ""), (2, "2"), (3, "3")):
        for ax in "XYZ":
            f(f"INS_ACC{suffix}OFFS_{ax}", 0.0)
            f(f"INS_ACC{suffix}SCAL_{ax}", 1.0)
            f(f"INS_GYR{suffix}OFFS_{ax}", 0.0)
            f(f"INS_POS{s}_{ax}", 0.0)
        f(f"INS_ACC{s}_CALTEMP" if s > 1 else "INS_ACC1_CALTEMP", -300.0)
        f(f"INS_GYR{s}_CALTEMP", -300.0)
    for notch in ("HNTCH", "HNTC2"):
        for n, v, fn in [("ENABLE", 0, i8), ("MODE", 1, i8), ("FREQ", 80.0, f), ("BW", 40.0, f), ("ATT", 40.0, f),
                         ("REF", 0.0, f), ("FM_RAT", 1.0, f), ("HMNCS", 3, i8), ("OPTS", 0, i16)]:
            fn(f"INS_{notch}_{n}", v)
    ek3 = [("GPS_TYPE", 0, i8), ("VELNE_M_NSE", 0.3, f), ("VELD_M_NSE", 0.5, f), ("VEL_I_GATE", 500, i16),
           ("POSNE_M_NSE", 0.5, f), ("POS_I_GATE", 500, i16), ("GLITCH_RAD", 25, i16), ("ALT_M_NSE", 2.0, f),
           ("HGT_I_GATE", 500, i16), ("HGT_DELAY", 60, i16), ("MAG_M_NSE", 0.05, f), ("MAG_CAL", 3, i8),
           ("MAG_I_GATE", 300, i16), ("EAS_M_NSE", 1.4, f), ("EAS_I_GATE", 400, i16), ("RNG_M_NSE", 0.5, f),
           ("RNG_I_GATE", 500, i16), ("MAX_FLOW", 2.5, f), ("FLOW_M_NSE", 0.25, f), ("FLOW_I_GATE", 300, i16),
           ("FLOW_DELAY", 10, i8), ("GYRO_P_NSE", 0.015, f), ("ACC_P_NSE", 0.35, f), ("GBIAS_P_NSE", 0.001, f),
           ("ABIAS_P_NSE", 0.003, f), ("WIND_P_NSE", 0.2, f), ("WIND_PSCALE", 1.0, f), ("GPS_CHECK", 31, i16),
           ("IMU_MASK", 3, i8), ("CHECK_SCALE", 100, i16), ("NOAID_M_NSE", 10.0, f), ("BETA_MASK", 0, i8),
           ("YAW_M_NSE", 0.5, f), ("YAW_I_GATE", 300, i16), ("TAU_OUTPUT", 25, i8), ("MAGE_P_NSE", 0.001, f),
           ("MAGB_P_NSE", 0.0001, f), ("RNG_USE_HGT", -1, i8), ("TERR_GRAD", 0.1, f), ("BCN_M_NSE", 1.0, f),
           ("BCN_I_GTE", 500, i16), ("BCN_DELAY", 50, i8), ("RNG_USE_SPD", 2.0, f), ("ACC_BIAS_LIM", 1.0, f),
           ("MAG_MASK", 0, i8), ("OGN_HGT_MASK", 0, i8), ("VIS_VERR_MIN", 0.1, f), ("VIS_VERR_MAX", 0.9, f),
           ("WENC_VERR", 0.1, f), ("FLOW_USE", 1, i8), ("HRT_FILT", 2.0, f), ("MAG_EF_LIM", 50, i16),
           ("GSF_RUN_MASK", 3, i8), ("GSF_USE_MASK", 3, i8), ("GSF_RST_MAX", 2, i8), ("ERR_THRESH", 0.2, f),
           ("AFFINITY", 0, i32), ("DRAG_BCOEF_X", 0.0, f), ("DRAG_BCOEF_Y", 0.0, f), ("DRAG_M_NSE", 0.5, f),
           ("DRAG_MCOEF", 0.0, f), ("OGNM_TEST_SF", 2.0, f), ("GND_EFF_DZ", 4.0, f), ("PRIMARY", 0, i8),
           ("LOG_LEVEL", 0, i8), ("GPS_VACC_MAX", 0.0, f), ("OPTIONS", 0, i32), ("SRC_OPTIONS", 1, i16)]
    for n, v, fn in ek3:
        fn(f"EK3_{n}", v)
    for src in (1, 2, 3):
        for n, v in [("POSXY", 3 if src == 1 else 0), ("VELXY", 3 if src == 1 else 0), ("POSZ", 1 if src == 1 else 0),
                     ("VELZ", 3 if src == 1 else 0), ("YAW", 1 if src == 1 else 0)]:
            i8(f"EK3_SRC{src}_{n}", v)
    for r in (1, 2):
        for n, v, fn in [("TYPE", 0, i8), ("PIN", -1, i8), ("SCALING", 3.0, f), ("OFFSET", 0.0, f), ("FUNCTION", 0, i8),
                         ("MIN_CM", 20, i16), ("MAX_CM", 700, i16), ("STOP_PIN", -1, i8), ("RMETRIC", 1, i8),
                         ("PWRRNG", 0, i16), ("GNDCLEAR", 10, i8), ("ADDR", 0, i8), ("POS_X", 0.0, f), ("POS_Y", 0.0, f),
                         ("POS_Z", 0.0, f), ("ORIENT", 25, i8), ("WSP_MAVG", 0, i8), ("WSP_MEDF", 0, i8),
                         ("WSP_FRQ", 0, i16), ("WSP_AVG", 0, i8), ("WSP_THR", -1, i8), ("WSP_BAUD", 0, i8),
                         ("RECV_ID", 0, i16), ("SNR_MIN", 0, i16)]:
            fn(f"RNGFND{r}_{n}", v)
    for n, v, fn in [("TYPE", 0, i8), ("ORIENT", 0, i8), ("YAW_CORR", 0, i16), ("IGN_ANG1", 0, i16),
                     ("IGN_WID1", 0, i8), ("IGN_ANG2", 0, i16), ("IGN_WID2", 0, i8), ("IGN_GND", 0, i8),
                     ("LOG_RAW", 0, i8), ("FILT", 0.25, f), ("ALT_MIN", 0.0, f)]:
        fn(f"PRX1_{n}", v)
    for n, v, fn in [("TYPE", 0, i8), ("MARGIN_MAX", 5.0, f), ("DB_SIZE", 100, i16), ("DB_EXPIRE", 10, i8),
                     ("DB_QUEUE_SIZE", 80, i16), ("DB_OUTPUT", 1, i8), ("DB_BEAM_WIDTH", 5.0, f), ("DB_RADIUS_MIN", 0.01, f),
                     ("DB_DIST_MAX", 20.0, f), ("DB_ALT_MIN", 2.0, f), ("OPTIONS", 1, i16)]:
        fn(f"OA_{n}", v)
    for n, v, fn in [("ENABLE", 0, i8), ("MODE", 1, i8), ("SAFE_ALT", 1500, i16), ("FNCT_ARM", 1, i8),
                     ("FNCT_ERR", 1, i8), ("ARMED_DPLY", 0, i8), ("MODE_ALT", 1, i8), ("TIMER", 10, i16)]:
        fn(f"CAM1_{n}" if n in ("ENABLE",) else f"LGR_{n}", v)
    for n, v, fn in [("TYPE", 0, i8), ("DURATION", 0.0, f), ("SERVO_ON", 1300, i16), ("SERVO_OFF", 1100, i16),
                     ("TRIGG_DIST", 0.0, f), ("RELAY_ON", 1, i8), ("MIN_INTERVAL", 0, i16), ("MAX_ROLL", 0, i16),
                     ("FEEDBAK_PIN", -1, i8), ("FEEDBAK_POL", 1, i8), ("AUTO_ONLY", 0, i8), ("TYPE2", 0, i8)]:
        fn(f"CAM_{n}", v)
    for n, v, fn in [("TYPE", 0, i8), ("DEFLT_MODE", 3, i8), ("RC_RATE", 0, i16), ("ROLL_MIN", -30, i16),
                     ("ROLL_MAX", 30, i16), ("PITCH_MIN", -90, i16), ("PITCH_MAX", 20, i16), ("YAW_MIN", -180, i16),
                     ("YAW_MAX", 180, i16), ("RETRACT_X", 0.0, f), ("RETRACT_Y", 0.0, f), ("RETRACT_Z", 0.0, f),
                     ("NEUTRAL_X", 0.0, f), ("NEUTRAL_Y", 0.0, f), ("NEUTRAL_Z", 0.0, f), ("LEAD_RLL", 0.0, f),
                     ("LEAD_PTCH", 0.0, f), ("SYSID_DFLT", 0, i8), ("OPTIONS", 0, i16), ("DEVID", 0, i32)]:
        fn(f"MNT1_{n}", v)
    for n, v, fn in [("TYPE", 0, i8), ("EMIT_TYPE", 14, i8), ("LEN_WIDTH", 1, i8), ("OFFSET_LAT", 0, i8),
                     ("OFFSET_LON", 0, i8), ("RF_SELECT", 0, i8), ("ICAO_ID", 0, i32), ("LIST_MAX", 25, i16),
                     ("LIST_RADIUS", 10000, i32), ("LIST_ALT", 0, i32), ("ICAO_SPECL", 0, i32), ("SQUAWK", 1200, i32),
                     ("RF_CAPABLE", 0, i8), ("LOG", 1, i8), ("OPTIONS", 0, i16)]:
        fn(f"ADSB_{n}", v)
    for n, v, fn in [("ENABLE", 0, i8), ("VM_BATCH", 100, i16), ("HEAP_SIZE", 204800, i32), ("DEBUG_OPTS", 0, i8),
                     ("USER1", 0.0, f), ("USER2", 0.0, f), ("USER3", 0.0, f), ("USER4", 0.0, f), ("DIR_DISABLE", 0, i16),
                     ("THD_PRIORITY", 1, i8), ("SDEV_EN", 0, i8), ("SDEV_NUM", 1, i8), ("SDEV1_PROTO", -1, i8)]:
        fn(f"SCR_{n}", v)
    for n, v in [("PLND_ENABLED", 0), ("PLND_TYPE", 0), ("PLND_EST_TYPE", 1), ("PLND_ORIENT", 25), ("PLND_STRICT", 1),
                 ("PLND_RET_MAX", 4), ("PLND_BUS", -1), ("PLND_OPTIONS", 0), ("PLND_LAG", 0), ("PLND_CAM_POS_X", 0)]:
        i8(n, v)
    for n, v in [("RPM1_TYPE", 0), ("RPM1_PIN", -1), ("RPM2_TYPE", 0), ("RPM2_PIN", -1), ("EFI_TYPE", 0),
                 ("GEN_TYPE", 0), ("GRIP_ENABLE", 0), ("WINCH_TYPE", 0), ("BCN_TYPE", 0), ("VISO_TYPE", 0),
                 ("OSD_TYPE", 0), ("OSD_TYPE2", 0), ("OSD_CHAN", 0), ("OSD_SW_METHOD", 0), ("OSD_OPTIONS", 0),
                 ("OSD_FONT", 0), ("OSD_V_OFFSET", 16), ("OSD_H_OFFSET", 32), ("OSD_W_RSSI", 30), ("OSD_W_NSAT", 9),
                 ("OSD_W_BATVOLT", 100), ("OSD_W_AVGCELLV", 36), ("OSD_W_RESTVOLT", 100), ("OSD_W_TERR", -1),
                 ("FOLL_ENABLE", 0), ("FOLL_SYSID", 0), ("FOLL_ALT_TYPE", 1), ("FOLL_YAW_BEHAVE", 1), ("FOLL_POS_P", 0),
                 ("FOLL_OPTIONS", 0), ("TCAL_ENABLED", 0), ("TEMP1_TYPE", 0), ("AROT_ENABLE", 0), ("SMRTRTL_ACCURACY", 2),
                 ("SMRTRTL_POINTS", 100), ("SMRTRTL_OPTIONS", 0), ("ZIGZ_AUTO_ENABLE", 0), ("AUTOTUNE_AXES", 7),
                 ("AUTOTUNE_AGGR", 0), ("AUTOTUNE_MIN_D", 0), ("MSP_OPTIONS", 0), ("MSP_OSD_NCELLS", 0),
                 ("DID_ENABLE", 0), ("DID_OPTIONS", 0), ("DID_MAVPORT", -1), ("DID_CANDRIVER", 0), ("KDE_NPOLE", 14),
                 ("ESC_TLM_MAV_OFS", 0), ("VTX_ENABLE", 0), ("FRSKY_OPTIONS", 0), ("FRSKY_UPLINK_ID", 13),
                 ("FRSKY_DNLINK1_ID", 20), ("FRSKY_DNLINK2_ID", 7), ("FRSKY_DNLINK_ID", 27), ("NET_ENABLE", 0),
                 ("DDS_ENABLE", 0), ("STAT_BOOTCNT2", 0)]:
        i8(n, v) if abs(v) < 128 else i16(n, v)
    for n, v in [("PHLD_BRAKE_RATE", 8), ("PHLD_BRAKE_ANGLE", 3000), ("PRX_FILT", 0), ("FLOW_TYPE", 0),
                 ("FLOW_FXSCALER", 0), ("FLOW_FYSCALER", 0), ("FLOW_ORIENT_YAW", 0), ("FLOW_ADDR", 0),
                 ("FLOW_HGT_OVR", 0), ("BARO_PRIMARY", 0), ("BARO_EXT_BUS", -1), ("BARO_PROBE_EXT", 0),
                 ("BARO_FLTR_RNG", 0), ("BARO_OPTIONS", 0), ("BARO1_DEVID", 0), ("BARO2_DEVID", 0), ("BARO3_DEVID", 0),
                 ("BARO_ALT_OFFSET", 0), ("ARSPD_TYPE", 0), ("ARSPD_USE", 0), ("ARSPD_PIN", 15), ("ARSPD_AUTOCAL", 0),
                 ("ARSPD_TUBE_ORDR", 2), ("ARSPD_SKIP_CAL", 0), ("ARSPD_PSI_RANGE", 1), ("ARSPD_BUS", 1),
                 ("ARSPD_PRIMARY", 0), ("ARSPD_OPTIONS", 11), ("ARSPD_WIND_MAX", 0), ("ARSPD_WIND_WARN", 0),
                 ("ARSPD_OFF_PCNT", 0), ("ARSPD2_TYPE", 0), ("VISO_ORIENT", 0), ("VISO_DELAY_MS", 10),
                 ("SRTL_POINTS", 300), ("TKOFF_GNDEFF_ALT", 50)]:
        i16(n, v)
    for n, v in [("BARO1_GND_PRESS", 101325.0), ("BARO2_GND_PRESS", 0.0), ("BARO3_GND_PRESS", 0.0), ("BARO_GND_TEMP", 0.0),
                 ("BARO1_WCF_ENABLE", 0.0), ("ARSPD_RATIO", 1.9936), ("ARSPD_OFFSET", 0.0), ("ARSPD_TUBE_ORDER", 2.0),
                 ("VISO_POS_X", 0.0), ("VISO_POS_Y", 0.0), ("VISO_POS_Z", 0.0), ("VISO_SCALE", 1.0), ("VISO_VEL_ERR", 0.1),
                 ("VISO_POS_M_NSE", 0.2), ("VISO_YAW_M_NSE", 0.2), ("FLOW_POS_X", 0.0), ("FLOW_POS_Y", 0.0),
                 ("FLOW_POS_Z", 0.0), ("SID_AXIS", 0.0), ("SID_MAGNITUDE", 15.0), ("SID_F_START_HZ", 0.5),
                 ("SID_F_STOP_HZ", 40.0), ("SID_T_FADE_IN", 15.0), ("SID_T_REC", 70.0), ("SID_T_FADE_OUT", 2.0)]:
        f(n, v)
    return t


def write(name, params, note):
    lines = [f"# {note}", "# Vehicle-Id Component-Id Name Value Type"]
    for pname in sorted(params):
        value, ptype = params[pname]
        text = f"{value:.9g}" if ptype == REAL32 else str(int(value))
        lines.append(f"1\t1\t{pname}\t{text}\t{ptype}")
    (OUT / name).write_text("\n".join(lines) + "\n")
    return len(params)


def main():
    OUT.mkdir(exist_ok=True)
    n1 = write("px4.params", px4(), "Built-in parameters of the simulated PX4 quadcopter")
    n2 = write("ardupilot.params", ardupilot(), "Built-in parameters of the simulated ArduPilot vehicle")
    print(f"px4.params: {n1} parameters, ardupilot.params: {n2} parameters")


if __name__ == "__main__":
    main()
