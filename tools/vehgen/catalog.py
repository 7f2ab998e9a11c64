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

# How the demonstration engine runs, as raw values: a 24 s drive (idle, pull away to 125 km/h,
# cruise, coast back to a stop) over which the related values move together, and temperatures
# that warm up over the first minutes and then stay. Each entry is the text after "value at= len=".
DRIVE = 24000
WARM = 86400000  # a profile that ends within this period holds its last value for a day


def _profile(points, period=DRIVE):
    return "wave=profile points=%s period=%d" % (",".join("%d:%d" % p for p in points), period)


ENGINE_RUN = {
    "ENGINE_SPEED": _profile([(0, 3120), (4000, 3200), (5000, 8000), (12500, 13600), (13000, 10400),
                              (18000, 10400), (20000, 5600), (23900, 3120)]),
    "VEHICLE_SPEED": _profile([(0, 0), (4000, 0), (13000, 125), (18000, 125), (23500, 0)]),
    "COOLANT_TEMP": _profile([(0, 70), (180000, 128)], WARM),
    "INTAKE_AIR_TEMP": _profile([(0, 88), (600000, 99)], WARM),
    "MAP": _profile([(0, 33), (4000, 33), (4500, 80), (12500, 88), (13000, 52), (18000, 52), (18500, 24),
                     (23500, 26), (23900, 33)]),
    "MAF": _profile([(0, 350), (4000, 350), (4500, 1600), (12500, 4600), (13000, 1800), (18000, 1800),
                     (18500, 220), (23500, 260), (23900, 350)]),
    "THROTTLE_POS": _profile([(0, 20), (4000, 20), (4500, 115), (12500, 115), (13000, 52), (18000, 52),
                              (18500, 18), (23900, 20)]),
    "BATTERY_VOLT": "wave=sine min=177 max=181 period=7000",
    "O2S_B1S1_VOLT": "wave=sine min=6 max=44 period=1400",
    "INJ_PULSE": _profile([(0, 1250), (4000, 1250), (4500, 2600), (12500, 4200), (13000, 2000), (18000, 2000),
                           (18500, 0), (23500, 0), (23900, 1250)]),
    "IGN_TIMING": _profile([(0, 92), (4000, 92), (4500, 120), (12500, 134), (13000, 163), (18000, 163),
                            (18500, 106), (23900, 92)]),
    "STFT_B1": "wave=sine min=-8 max=8 period=2800",
    "LTFT_B1": "min=3",
    "BARO": "min=186",
    "ENGINE_LOAD": _profile([(0, 45), (4000, 45), (4500, 150), (12500, 156), (13000, 82), (18000, 82),
                             (18500, 20), (23500, 22), (23900, 45)]),
    "IDLE_AIR_STEP": _profile([(0, 38), (4000, 38), (4500, 20), (18000, 20), (18500, 30), (23900, 38)]),
    "KNOCK_RETARD": _profile([(0, 0), (9000, 0), (11000, 15), (12500, 8), (13000, 0)]),
    "TARGET_IDLE": "min=60",
    "FUEL_PRESSURE": _profile([(0, 32), (4000, 32), (4500, 38), (12500, 38), (13000, 35), (18000, 35),
                               (18500, 31), (23900, 32)]),
    "ACCEL_PEDAL": _profile([(0, 0), (4000, 0), (4500, 110), (12500, 110), (13000, 45), (18000, 45),
                             (18500, 0)]),
    "O2S_B1S2_VOLT": "wave=sine min=30 max=36 period=9000",
    "EGR_DUTY": _profile([(0, 0), (13000, 0), (13500, 64), (18000, 64), (18500, 0)]),
    "PURGE_DUTY": _profile([(0, 0), (120000, 0), (150000, 38)], WARM),
    "VVT_ANGLE": _profile([(0, 0), (4000, 0), (4500, 30), (12500, 40), (13000, 24), (18000, 24), (18500, 0)]),
    "OIL_TEMP": _profile([(0, 65), (300000, 132)], WARM),
    "ALT_DUTY": "wave=sine min=95 max=110 period=5000",
    "RUN_TIME": "wave=ramp min=0 max=65535 period=65535000",
    "MISFIRE_COUNT": "min=0",
    "TPS_VOLT": _profile([(0, 31), (4000, 31), (4500, 122), (12500, 122), (13000, 60), (18000, 60),
                          (18500, 29), (23900, 31)]),
    "MAP_VOLT": _profile([(0, 76), (4000, 76), (4500, 184), (12500, 200), (13000, 120), (18000, 120),
                          (18500, 55), (23500, 60), (23900, 76)]),
    "ECT_VOLT": _profile([(0, 168), (180000, 48)], WARM),
    "FUEL_LEVEL": "min=158",
    "DISTANCE_MIL": "min=12",
}

# The other systems of the demonstration vehicle on the same drive (the ABS unit stands, as it
# is bled standing: its wheel speeds stay as the generator sets them).
_SPEED = _profile([(0, 0), (4000, 0), (13000, 125), (18000, 125), (23500, 0)])
_THROTTLE = ENGINE_RUN["THROTTLE_POS"]
_PEDAL = ENGINE_RUN["ACCEL_PEDAL"]
_BATTERY = ENGINE_RUN["BATTERY_VOLT"]
_GEARBOX = {
    "INPUT_SPEED": _profile([(0, 0), (4000, 0), (5000, 6400), (12500, 12800), (13000, 9600), (18000, 9600),
                             (20000, 4800), (23500, 0)]),
    "OUTPUT_SPEED": _profile([(0, 0), (4000, 0), (13000, 14000), (18000, 14000), (23500, 0)]),
    "VEHICLE_SPEED": _SPEED,
    "ATF_TEMP": _profile([(0, 65), (600000, 115)], WARM),
    "LINE_PRESSURE": _profile([(0, 40), (4000, 40), (4500, 110), (12500, 110), (13000, 60), (18000, 60),
                               (18500, 40)]),
    "SLIP_SPEED": _profile([(0, 780), (4000, 800), (5000, 600), (12500, 300), (13000, 0), (18000, 0), (18500, 150),
                            (23500, 780)]),
    "TCC_DUTY": _profile([(0, 0), (13000, 0), (13500, 255), (18000, 255), (18500, 0)]),
    "SOL_A_CURRENT": _profile([(0, 80), (8000, 80), (8000, 0), (21500, 0), (21500, 80)]),
    "SOL_B_CURRENT": _profile([(0, 0), (10000, 0), (10000, 80), (20000, 80), (20000, 0)]),
    "THROTTLE_POS": _THROTTLE,
    "ENGINE_SPEED": ENGINE_RUN["ENGINE_SPEED"],
    "BATTERY_VOLT": _BATTERY,
    "SHIFT_TIME": "min=45",
    "ENGINE_TORQUE": _profile([(0, 10), (4000, 10), (4500, 90), (12500, 90), (13000, 40), (18000, 40), (18500, 0),
                               (23500, 0), (23900, 10)]),
    "COOLANT_TEMP": _profile([(0, 96), (180000, 189)], WARM),
    "PRESS_SOL_CURRENT": _profile([(0, 150), (4000, 150), (4500, 90), (12500, 90), (13000, 130), (18000, 130),
                                   (18500, 150)]),
    "GEAR_RATIO": _profile([(0, 250), (8000, 250), (8000, 150), (10000, 150), (10000, 100), (12000, 100),
                            (12000, 75), (20000, 75), (20000, 100), (21500, 100), (21500, 150), (22500, 150),
                            (22500, 250)]),
    "MAP": _profile([(0, 81), (4000, 81), (4500, 161), (12500, 165), (13000, 110), (18000, 110), (18500, 67),
                     (23500, 70), (23900, 81)]),
    "ACCEL_PEDAL": _PEDAL,
    "ATF_DETERIORATION": "min=1200",
}
SYSTEM_RUN = {
    "engine": ENGINE_RUN,
    "transmission": _GEARBOX,
    "epi_at": _GEARBOX,
    "abs": {
        "BATTERY_VOLT": _BATTERY,
        "MASTER_CYL_PRESS": "wave=square min=0 max=20 period=6000",
        "LATERAL_G": "wave=sine min=-5 max=5 period=5000",
        "YAW_RATE": "wave=sine min=-8 max=8 period=5000",
        "STEERING_ANGLE": "wave=sine min=-50 max=50 period=5000",
        "PUMP_MOTOR_VOLT": "min=0",
        "LONG_G": "wave=sine min=-3 max=3 period=7000",
        "VALVE_RELAY_VOLT": "min=178",
        "G_SENSOR_VOLT": "wave=sine min=125 max=131 period=5000",
    },
    "ev": {
        "MOTOR_SPEED": _profile([(0, 0), (4000, 0), (13000, 10000), (18000, 10000), (23500, 0)]),
        "MOTOR_TORQUE": _profile([(0, 0), (4000, 0), (4500, 400), (12500, 300), (13000, 120), (18000, 120),
                                  (18500, -160), (23000, -160), (23500, 0)]),
        "VEHICLE_SPEED": _SPEED,
        "PACK_VOLTAGE": _profile([(0, 3600), (4000, 3600), (4500, 3420), (12500, 3400), (13000, 3530), (18000, 3530),
                                  (18500, 3650), (23500, 3640), (23900, 3600)]),
        "PACK_CURRENT": _profile([(0, 50), (4000, 50), (4500, 2000), (12500, 1800), (13000, 600), (18000, 600),
                                  (18500, -500), (23000, -500), (23500, 50)]),
        "PACK_SOC": "min=152",
        "MOTOR_TEMP": _profile([(0, 65), (600000, 95)], WARM),
        "INVERTER_TEMP": _profile([(0, 65), (600000, 85)], WARM),
        "COOLANT_TEMP": _profile([(0, 88), (600000, 112)], WARM),
        "AUX_BATTERY_VOLT": _BATTERY,
        "ACCEL_PEDAL": _PEDAL,
        "BRAKE_PRESSURE": _profile([(0, 10), (4000, 10), (4200, 0), (18500, 0), (19000, 15), (23000, 15),
                                    (23500, 10)]),
        "MOTOR_POWER": _profile([(0, 0), (4000, 0), (4500, 160), (12500, 150), (13000, 50), (18000, 50),
                                 (18500, -40), (23000, -40), (23500, 0)]),
        "REGEN_LEVEL": _profile([(0, 0), (18000, 0), (18500, 122), (23000, 122), (23500, 0)]),
        "CHARGER_VOLT": "min=0",
        "COOLANT_FLOW": "wave=sine min=115 max=125 period=6000",
        "DCDC_CURRENT": "wave=sine min=55 max=65 period=4000",
        "INSULATION_RES": "min=5000",
        "CELL_VOLT": "wave=sine min=1740 max=1760 period=6000",
        "CELL_TEMP": _profile([(0, 65), (600000, 72)], WARM),
    },
}
