"""Demonstration catalogues for the vehicle description generator.

Numeric parameter tuple:
  (name, english, unitcat, unit key, conv, scale, offset, length, signed, rawmin, rawmax, format)
"""

F0, F1, F2, F3, FS = "IDL_UNIT_FMT_0F", "IDL_UNIT_FMT_1F", "IDL_UNIT_FMT_2F", "IDL_UNIT_FMT_3F", "IDL_UNIT_FMT_S"
KMH, DEGC, KPA, GS = "IDL_RES_UINT_KMH", "IDL_RES_UNIT_DEGC", "IDL_RES_UINT_KPA", "IDL_RES_UNIT_GS"

UNIT_TEXTS = {
    "IDL_UNIT_RPM": "rpm", "IDL_UNIT_V": "V", "IDL_UNIT_PERCENT": "%", "IDL_UNIT_DEG": "deg",
    "IDL_UNIT_DEG_CA": "degCA", "IDL_UNIT_MS": "ms", "IDL_UNIT_A": "A", "IDL_UNIT_KW": "kW",
    "IDL_UNIT_NM": "Nm", "IDL_UNIT_MA": "mA", "IDL_UNIT_HZ": "Hz", "IDL_UNIT_STEP": "step",
"IDL_UNIT_KM": "km", "IDL_UNIT_S": "s", "IDL_UNIT_MV": "mV",
    "IDL_UNIT_DEG_C": "C", "IDL_UNIT_G": "G", "IDL_UNIT_BAR": "bar",
}

ENGINE = [
    ("ENGINE_SPEED", "Engine speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("VEHICLE_SPEED", "Vehicle speed", 1, KMH, 0, 1, 0, 1, False, 0, 255, F0),
    ("COOLANT_TEMP", "Coolant temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("INTAKE_AIR_TEMP", "Intake air temperature", 2, DEGC, 5, 0, 0, 1, False, 0, 255, F0),
    ("MAP", "Manifold absolute pressure", 3, KPA, 0, 1, 0, 1, False, 0, 255, F0),
    ("MAF", "Mass air flow", 4, GS, 0, 0.01, 0, 2, False, 0, 65535, F2),
    ("THROTTLE_POS", "Throttle position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("BATTERY_VOLT", "Battery voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("O2S_B1S1_VOLT", "O2 sensor bank 1 sensor 1 voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F3),
    ("INJ_PULSE", "Injector pulse width", 0, "IDL_UNIT_MS", 8, 0, 0, 2, False, 0, 20000, F2),
    ("IGN_TIMING", "Ignition timing advance", 0, "IDL_UNIT_DEG_CA", 9, 0, 0, 1, False, 0, 255, F1),
    ("STFT_B1", "Short-term fuel trim bank 1", 0, "IDL_UNIT_PERCENT", 0, 0.78125, 0, 1, True, -128, 127, F1),
    ("LTFT_B1", "Long-term fuel trim bank 1", 0, "IDL_UNIT_PERCENT", 0, 0.78125, 0, 1, True, -128, 127, F1),
    ("BARO", "Barometric pressure", 3, KPA, 4, 0, 0, 1, False, 0, 255, F0),
    ("ENGINE_LOAD", "Calculated engine load", 0, "IDL_UNIT_PERCENT", 3, 0, 0, 1, False, 0, 255, F1),
    ("IDLE_AIR_STEP", "Idle air control position", 0, "IDL_UNIT_STEP", 1, 0, 0, 1, False, 0, 255, F0),
    ("KNOCK_RETARD", "Knock retard", 0, "IDL_UNIT_DEG_CA", 0, 0.1, 0, 2, True, -32768, 32767, F1),
    ("TARGET_IDLE", "Target idle speed", 0, "IDL_UNIT_RPM", 0, 12.5, 0, 1, False, 0, 255, F0),
    ("FUEL_PRESSURE", "Fuel rail pressure", 3, KPA, 0, 10, 0, 2, False, 0, 60000, F0),
    ("ACCEL_PEDAL", "Accelerator pedal position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("O2S_B1S2_VOLT", "O2 sensor bank 1 sensor 2 voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F3),
    ("EGR_DUTY", "EGR valve duty", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("PURGE_DUTY", "Purge solenoid duty", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("VVT_ANGLE", "Intake cam advance", 0, "IDL_UNIT_DEG_CA", 0, 0.5, 0, 1, True, -128, 127, F1),
    ("OIL_TEMP", "Engine oil temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("ALT_DUTY", "Alternator field duty", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("RUN_TIME", "Time since engine start", 0, "IDL_UNIT_S", 1, 0, 0, 2, False, 0, 65535, F0),
    ("MISFIRE_COUNT", "Misfire count", 0, "", 1, 0, 0, 1, False, 0, 255, F0),
    ("TPS_VOLT", "Throttle sensor voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F2),
    ("MAP_VOLT", "MAP sensor voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F2),
    ("ECT_VOLT", "Coolant sensor voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F2),
    ("FUEL_LEVEL", "Fuel level", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F0),
    ("DISTANCE_MIL", "Distance with MIL on", 0, "IDL_UNIT_KM", 1, 0, 0, 2, False, 0, 65535, F0),
    ("BOOST_PRESSURE", "Boost pressure", 3, KPA, 0, 1, 0, 1, False, 0, 255, F0),
    ("AMBIENT_TEMP", "Ambient temperature", 2, DEGC, 5, 0, 0, 1, False, 0, 255, F0),
]

TRANSMISSION = [
    ("INPUT_SPEED", "Input shaft speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("OUTPUT_SPEED", "Output shaft speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("VEHICLE_SPEED", "Vehicle speed", 1, KMH, 0, 1, 0, 1, False, 0, 255, F0),
    ("ATF_TEMP", "Transmission fluid temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("LINE_PRESSURE", "Line pressure", 3, KPA, 0, 10, 0, 2, False, 0, 3000, F0),
    ("SLIP_SPEED", "Torque converter slip", 0, "IDL_UNIT_RPM", 0, 1, 0, 2, True, -32768, 32767, F0),
    ("TCC_DUTY", "Lock-up solenoid duty", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("SOL_A_CURRENT", "Shift solenoid A current", 0, "IDL_UNIT_A", 0, 0.01, 0, 1, False, 0, 255, F2),
    ("SOL_B_CURRENT", "Shift solenoid B current", 0, "IDL_UNIT_A", 0, 0.01, 0, 1, False, 0, 255, F2),
    ("THROTTLE_POS", "Throttle position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("ENGINE_SPEED", "Engine speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("BATTERY_VOLT", "Battery voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("SHIFT_TIME", "Last shift time", 0, "IDL_UNIT_MS", 0, 10, 0, 1, False, 0, 255, F0),
    ("ENGINE_TORQUE", "Engine torque", 0, "IDL_UNIT_NM", 0, 2, 0, 1, False, 0, 255, F0),
]

ABS = [
    ("WHEEL_SPEED_FL", "Wheel speed front left", 1, KMH, 0, 0.5, 0, 2, False, 0, 600, F1),
    ("WHEEL_SPEED_FR", "Wheel speed front right", 1, KMH, 0, 0.5, 0, 2, False, 0, 600, F1),
    ("WHEEL_SPEED_RL", "Wheel speed rear left", 1, KMH, 0, 0.5, 0, 2, False, 0, 600, F1),
    ("WHEEL_SPEED_RR", "Wheel speed rear right", 1, KMH, 0, 0.5, 0, 2, False, 0, 600, F1),
    ("VEHICLE_SPEED", "Vehicle speed", 1, KMH, 0, 1, 0, 1, False, 0, 255, F0),
    ("BATTERY_VOLT", "Battery voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("MASTER_CYL_PRESS", "Master cylinder pressure", 3, KPA, 0, 100, 0, 1, False, 0, 255, F0),
    ("LATERAL_G", "Lateral acceleration", 0, "IDL_UNIT_G", 0, 0.01, 0, 1, True, -128, 127, F2),
    ("YAW_RATE", "Yaw rate", 0, "IDL_UNIT_DEG", 0, 0.25, 0, 2, True, -32768, 32767, F1),
    ("STEERING_ANGLE", "Steering angle", 0, "IDL_UNIT_DEG", 0, 0.1, 0, 2, True, -32768, 32767, F1),
    ("PUMP_MOTOR_VOLT", "Pump motor voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("LONG_G", "Longitudinal acceleration", 0, "IDL_UNIT_G", 0, 0.01, 0, 1, True, -128, 127, F2),
    ("VALVE_RELAY_VOLT", "Valve relay voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("G_SENSOR_VOLT", "G sensor voltage", 0, "IDL_UNIT_V", 7, 0, 0, 1, False, 0, 255, F2),
]

EPI_AT = [
    ("INPUT_SPEED", "Input shaft speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("OUTPUT_SPEED", "Output shaft speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("VEHICLE_SPEED", "Vehicle speed", 1, KMH, 0, 1, 0, 1, False, 0, 255, F0),
    ("ATF_TEMP", "Transmission fluid temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("ENGINE_SPEED", "Engine speed", 0, "IDL_UNIT_RPM", 0, 0.25, 0, 2, False, 0, 32000, F0),
    ("THROTTLE_POS", "Throttle position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("COOLANT_TEMP", "Coolant temperature", 2, DEGC, 5, 0, 0, 1, False, 0, 255, F0),
    ("LINE_PRESSURE", "Line pressure", 3, KPA, 0, 10, 0, 2, False, 0, 3000, F0),
    ("TCC_DUTY", "Lock-up solenoid duty", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("PRESS_SOL_CURRENT", "Pressure solenoid current", 0, "IDL_UNIT_MA", 0, 4, 0, 1, False, 0, 255, F0),
    ("SLIP_SPEED", "Torque converter slip", 0, "IDL_UNIT_RPM", 0, 1, 0, 2, True, -32768, 32767, F0),
    ("BATTERY_VOLT", "Battery voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("GEAR_RATIO", "Gear ratio", 0, "", 0, 0.01, 0, 1, False, 0, 255, F2),
    ("MAP", "Manifold absolute pressure", 3, KPA, 4, 0, 0, 1, False, 0, 255, F0),
    ("ENGINE_TORQUE", "Engine torque", 0, "IDL_UNIT_NM", 0, 2, 0, 1, False, 0, 255, F0),
    ("ACCEL_PEDAL", "Accelerator pedal position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("SHIFT_TIME", "Last shift time", 0, "IDL_UNIT_MS", 0, 10, 0, 1, False, 0, 255, F0),
    ("ATF_DETERIORATION", "Fluid deterioration count", 0, "", 1, 0, 0, 2, False, 0, 65535, F0),
]

EV = [
    ("MOTOR_SPEED", "Motor speed", 0, "IDL_UNIT_RPM", 0, 1, 0, 2, True, -32768, 32767, F0),
    ("MOTOR_TORQUE", "Motor torque", 0, "IDL_UNIT_NM", 0, 0.5, 0, 2, True, -32768, 32767, F1),
    ("VEHICLE_SPEED", "Vehicle speed", 1, KMH, 0, 1, 0, 1, False, 0, 255, F0),
    ("PACK_VOLTAGE", "Battery pack voltage", 0, "IDL_UNIT_V", 0, 0.1, 0, 2, False, 0, 5000, F1),
    ("PACK_CURRENT", "Battery pack current", 0, "IDL_UNIT_A", 0, 0.1, 0, 2, True, -32768, 32767, F1),
    ("PACK_SOC", "State of charge", 0, "IDL_UNIT_PERCENT", 0, 0.5, 0, 1, False, 0, 200, F1),
    ("MOTOR_TEMP", "Motor temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("INVERTER_TEMP", "Inverter temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0),
    ("COOLANT_TEMP", "Coolant temperature", 2, DEGC, 5, 0, 0, 1, False, 0, 255, F0),
    ("AUX_BATTERY_VOLT", "12 V battery voltage", 0, "IDL_UNIT_V", 6, 0, 0, 1, False, 0, 255, F1),
    ("ACCEL_PEDAL", "Accelerator pedal position", 0, "IDL_UNIT_PERCENT", 2, 0, 0, 1, False, 0, 255, F1),
    ("BRAKE_PRESSURE", "Brake pressure", 3, KPA, 0, 100, 0, 1, False, 0, 255, F0),
    ("MOTOR_POWER", "Motor power", 0, "IDL_UNIT_KW", 0, 0.5, 0, 2, True, -32768, 32767, F1),
    ("REGEN_LEVEL", "Regeneration level", 0, "IDL_UNIT_PERCENT", 3, 0, 0, 1, False, 0, 255, F0),
    ("CHARGER_VOLT", "Charger input voltage", 0, "IDL_UNIT_V", 0, 1, 0, 2, False, 0, 500, F0),
    ("COOLANT_FLOW", "Coolant pump flow", 4, GS, 0, 1, 0, 1, False, 0, 255, F0),
    ("DCDC_CURRENT", "DC/DC converter current", 0, "IDL_UNIT_A", 0, 0.5, 0, 1, False, 0, 255, F1),
    ("INSULATION_RES", "Insulation resistance", 0, "", 0, 10, 0, 2, False, 0, 65535, F0),
]
# The EV also reports per-block cell voltages and temperatures.
EV_CELL_VOLT = ("CELL_VOLT_%02d", "Cell block %d voltage", 0, "IDL_UNIT_MV", 0, 1, 2000, 2, False, 0, 3000, F0)
EV_CELL_TEMP = ("CELL_TEMP_%02d", "Cell block %d temperature", 2, DEGC, 0, 1, -40, 1, False, 0, 255, F0)

# Display state lists: (name, [(english, mask, value, level)], end mask)
ONOFF = [("OFF", 1, 0, 200), ("ON", 1, 1, 800)]
STATE_LISTS = {
    "engine": [
        ("BRAKE_SW", ONOFF, 0), ("AC_SW", ONOFF, 1), ("FUEL_SYS", [("OPEN_LOOP", 7, 1, 200), ("CLOSED_LOOP", 7, 2, 800),
          ("OPEN_LOOP_DRIVE", 7, 4, 400), ("OPEN_LOOP_FAULT", 7, 0, 300)], 0),
        ("FAN_RELAY", ONOFF, 0), ("IDLE_SW", ONOFF, 1), ("PS_SW", ONOFF, 0), ("MIL", ONOFF, 0),
        ("STARTER_SW", ONOFF, 1), ("FUEL_PUMP", ONOFF, 0), ("CRUISE_SW", ONOFF, 0),
    ],
    "transmission": [
        ("GEAR", [("GEAR_P", 7, 0, 200), ("GEAR_R", 7, 1, 300), ("GEAR_N", 7, 2, 400), ("GEAR_D", 7, 3, 800)], 0),
        ("BRAKE_SW", ONOFF, 0), ("TCC_LOCK", ONOFF, 1),
    ],
    "abs": [("BRAKE_SW", ONOFF, 0), ("ABS_LAMP", ONOFF, 1)],
    "epi_at": [
        ("GEAR", [("GEAR_P", 7, 0, 200), ("GEAR_R", 7, 1, 300), ("GEAR_N", 7, 2, 400), ("GEAR_D", 7, 3, 800)], 0),
        ("SHIFT_POS", [("GEAR_1", 7, 1, 200), ("GEAR_2", 7, 2, 400), ("GEAR_3", 7, 3, 600), ("GEAR_4", 7, 4, 800)], 0),
        ("BRAKE_SW", ONOFF, 0), ("TCC_LOCK", ONOFF, 1), ("OD_SW", ONOFF, 0), ("SPORT_MODE", ONOFF, 0),
    ],
    "ev": [
        ("READY", ONOFF, 0), ("CHARGE_PLUG", [("PLUG_NONE", 3, 0, 200), ("PLUG_AC", 3, 1, 500),
          ("PLUG_DC", 3, 2, 800)], 0),
        ("MAIN_RELAY", ONOFF, 1), ("PRECHARGE", ONOFF, 0), ("SHIFT", [("GEAR_P", 7, 0, 200), ("GEAR_R", 7, 1, 300),
          ("GEAR_N", 7, 2, 400), ("GEAR_D", 7, 3, 700), ("GEAR_B", 7, 4, 800)], 0),
        ("BRAKE_SW", ONOFF, 0), ("HEATER", ONOFF, 1), ("COOLANT_PUMP", ONOFF, 0),
    ],
}
STATE_TEXTS = {
    "OFF": "OFF", "ON": "ON", "OPEN_LOOP": "Open loop", "CLOSED_LOOP": "Closed loop",
    "OPEN_LOOP_DRIVE": "Open loop (driving)", "OPEN_LOOP_FAULT": "Open loop (fault)",
    "GEAR_P": "P", "GEAR_R": "R", "GEAR_N": "N", "GEAR_D": "D", "GEAR_B": "B", "GEAR_1": "1st",
    "GEAR_2": "2nd", "GEAR_3": "3rd", "GEAR_4": "4th", "PLUG_NONE": "Not connected", "PLUG_AC": "AC",
    "PLUG_DC": "DC", "STOP": "Stop", "FRONT": "Front circuit", "REAR": "Rear circuit",
}
STATE_ITEM_TEXTS = {
    "BRAKE_SW": "Brake switch", "AC_SW": "A/C switch", "FUEL_SYS": "Fuel system status",
    "FAN_RELAY": "Radiator fan relay", "IDLE_SW": "Closed throttle switch", "PS_SW": "Power steering switch",
    "MIL": "Malfunction indicator lamp", "STARTER_SW": "Starter signal", "FUEL_PUMP": "Fuel pump relay",
    "CRUISE_SW": "Cruise control switch", "GEAR": "Selector lever position", "TCC_LOCK": "Lock-up",
    "ABS_LAMP": "ABS warning lamp", "SHIFT_POS": "Gear engaged", "OD_SW": "Overdrive switch",
    "SPORT_MODE": "Sport mode switch", "READY": "Ready indicator", "CHARGE_PLUG": "Charge plug",
    "MAIN_RELAY": "Main relay", "PRECHARGE": "Precharge relay", "SHIFT": "Shift position",
    "HEATER": "Battery heater", "COOLANT_PUMP": "Coolant pump",
}

# Actuators: (name, english, numeric?) numeric ones: (unit key, scale, offset, len, min, max, step, format)
CONTROLS = {
    "engine": [
        ("FUEL_PUMP", "Fuel pump", None), ("FAN", "Radiator fan", None), ("AC_RELAY", "A/C compressor relay", None),
        ("IDLE_SPEED", "Idle speed adjustment", ("IDL_UNIT_RPM", 12.5, 0, 1, 40, 120, 1, F0)),
        ("EGR_VALVE", "EGR valve opening", ("IDL_UNIT_PERCENT", 0.4, 0, 1, 0, 250, 8, F0)),
        ("PURGE", "Purge solenoid", None),
        ("IGN_TIMING", "Ignition timing adjustment", ("IDL_UNIT_DEG_CA", 0.5, -32, 1, 0, 128, 0x20, F1)),
        ("MIL", "Malfunction indicator lamp", None),
        ("VVT", "Intake cam control", ("IDL_UNIT_DEG_CA", 0.5, 0, 2, 0, 1024, 0x40, F1)),
        ("FUEL_PRESS", "Fuel pressure regulator", ("IDL_UNIT_PERCENT", 0.4, 0, 1, 0, 250, 0x80, F0)),
    ],
    "epi_at": [
        ("SOL_A", "Shift solenoid A", None), ("SOL_B", "Shift solenoid B", None),
        ("TCC_SOL", "Lock-up solenoid", ("IDL_UNIT_PERCENT", 0.4, 0, 1, 0, 250, 8, F0)),
        ("LINE_PRESS", "Line pressure solenoid", ("IDL_UNIT_MA", 4, 0, 1, 0, 250, 1, F0)),
        ("OD_LAMP", "Overdrive off lamp", None), ("SHIFT_LOCK", "Shift lock solenoid", None),
        ("GEAR_HOLD", "Gear hold", ("", 1, 0, 1, 1, 4, 1, F0)),
    ],
    "ev": [
        ("EV_COOLANT_PUMP", "Coolant pump", ("IDL_UNIT_PERCENT", 0.4, 0, 1, 0, 250, 8, F0)),
        ("EV_MAIN_RELAY", "Main relay", None),
    ],
}
CONTROL_DESCS = {
    "EV_COOLANT_PUMP": "Drives the motor coolant pump at the chosen duty. The vehicle must stand still.",
    "EV_MAIN_RELAY": "Opens and closes the main relay. Keep the charge plug disconnected.",
}

# DTC components per system: (code, english)
DTC_PARTS = {
    "engine": [(0x0100, "Mass air flow circuit"), (0x0105, "Manifold pressure circuit"),
               (0x0110, "Intake air temperature circuit"), (0x0115, "Coolant temperature circuit"),
               (0x0120, "Throttle position sensor circuit"), (0x0130, "O2 sensor circuit bank 1 sensor 1"),
               (0x0135, "O2 sensor heater bank 1 sensor 1"), (0x0170, "Fuel trim bank 1"),
               (0x0200, "Injector circuit"), (0x0300, "Random misfire"), (0x0325, "Knock sensor circuit"),
               (0x0335, "Crankshaft position sensor circuit"), (0x0340, "Camshaft position sensor circuit"),
               (0x0400, "EGR flow"), (0x0440, "Evaporative emission system"), (0x0500, "Vehicle speed sensor"),
               (0x0505, "Idle control system"), (0x0560, "System voltage"), (0x0600, "Serial communication link"),
               (0x0605, "Control module internal")],
    "transmission": [(0x0700, "Transmission control system"), (0x0705, "Range sensor circuit"),
                     (0x0710, "Fluid temperature sensor circuit"), (0x0715, "Input speed sensor circuit"),
                     (0x0720, "Output speed sensor circuit"), (0x0740, "Lock-up clutch circuit"),
                     (0x0750, "Shift solenoid A"), (0x0755, "Shift solenoid B"), (0x0745, "Pressure solenoid")],
    "abs": [(0x4021, "Wheel speed sensor front left"), (0x4025, "Wheel speed sensor front right"),
            (0x4031, "Wheel speed sensor rear left"), (0x4035, "Wheel speed sensor rear right"),
            (0x4110, "Pump motor circuit"), (0x4121, "Inlet valve front left"), (0x4122, "Inlet valve front right"),
            (0x4123, "Inlet valve rear left"), (0x4124, "Inlet valve rear right"), (0x5625, "Outlet valve circuit"),
            (0x5600, "Valve relay circuit"), (0x4561, "Brake switch circuit"), (0x4800, "System voltage"),
            (0x5710, "Yaw rate sensor"), (0x5705, "Steering angle sensor"), (0x4245, "Lateral acceleration sensor")],
    "epi_at": [(0x0700, "Transmission control system"), (0x0705, "Range sensor circuit"),
               (0x0710, "Fluid temperature sensor circuit"), (0x0715, "Input speed sensor circuit"),
               (0x0720, "Output speed sensor circuit"), (0x0740, "Lock-up clutch circuit"),
               (0x0750, "Shift solenoid A"), (0x0755, "Shift solenoid B"), (0x0745, "Pressure solenoid"),
               (0x0731, "Gear 1 ratio"), (0x0732, "Gear 2 ratio"), (0x0733, "Gear 3 ratio"),
               (0x0734, "Gear 4 ratio"), (0x1705, "Throttle signal from engine"), (0x1760, "Overdrive switch")],
    "ev": [(0x0A00, "Motor electronics coolant temperature"), (0x0A0A, "High voltage interlock"),
           (0x0A0F, "Engine failed to start"), (0x0A1D, "Hybrid control module"), (0x0A2A, "Motor temperature sensor"),
           (0x0A3F, "Motor position sensor"), (0x0A78, "Motor inverter performance"), (0x0A7F, "Battery pack deterioration"),
           (0x0A80, "Replace battery pack"), (0x0A94, "DC/DC converter performance"), (0x0AA6, "High voltage isolation"),
           (0x0AFA, "Battery system voltage"), (0x1A00, "Charger input"), (0x1A10, "Cell voltage deviation"),
           (0x1A20, "Cell temperature deviation"), (0xC100, "Lost communication with battery controller")],
}
# Fault kinds appended to a component to give more codes.
FAULTS = [("", ""), ("range/performance", 1), ("low input", 2), ("high input", 3), ("intermittent", 4),
          ("open", 5), ("short to ground", 6)]
