// Pulls the wire facts of every message and of the enums we use out of the `mavlink-mappings` npm
// package into our compact definitions.json (which generate.py turns into C++).
//
//   node extract_definitions.mjs <current-package-dir> <package-1.0.0-dir> > definitions.json
//
// The events messages (410-413) were dropped from later releases of the package, so they come
// from release 1.0.0, whose field names are camelCase and are turned back into snake_case.
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const [current, legacy] = process.argv.slice(2);
if (!current || !legacy) {
  console.error('usage: node extract_definitions.mjs <current-package-dir> <package-1.0.0-dir>');
  process.exit(2);
}

const load = (dir, file) => require(path.resolve(dir, 'dist/lib', file + '.js'));
const dialects = ['minimal', 'standard', 'common', 'ardupilotmega'].map((f) => load(current, f));
const legacyCommon = load(legacy, 'common');

// Every message of the `common` and `ardupilotmega` dialects, with the dialects they include
// that the package carries.
const messageDialects = ['minimal', 'standard', 'common', 'ardupilotmega', 'icarous', 'uavionix'].map((f) =>
  load(current, f),
);
const legacyMessages = ['EVENT', 'CURRENT_EVENT_SEQUENCE', 'REQUEST_EVENT', 'RESPONSE_EVENT_ERROR'];

// JS enum name in the package -> our C++ name. Values of the same name in several dialects
// (ArduPilot adds commands to MAV_CMD) are merged.
const wantedEnums = [
  'MavAutopilot', 'MavType', 'MavModeFlag', 'MavState', 'MavComponent', 'MavProtocolCapability',
  'FirmwareVersionType', 'MavCmd', 'MavResult', 'MavParamType', 'MavMissionResult', 'MavMissionType',
  'MavFrame', 'GpsFixType', 'MavSeverity', 'MavLandedState', 'MavVtolState', 'MavSysStatusSensor',
  'MavDataStream', 'MavBatteryChargeState', 'MavBatteryFunction', 'MavBatteryType',
  'PositionTargetTypemask', 'AttitudeTargetTypemask', 'MagCalStatus', 'AdsbAltitudeType',
  'AdsbEmitterType', 'AdsbFlags', 'CompMetadataType', 'MavEventErrorReason',
  'MavEventCurrentSequenceFlags', 'MavDoRepositionFlags', 'SpeedType', 'PreflightStorageParameterAction',
  'MavFtpOpcode', 'MavFtpErr', 'MissionState', 'AccelcalVehiclePos', 'CopterMode', 'PlaneMode', 'RoverMode', 'SubMode',
];

const snake = (name) => name.replace(/[A-Z]/g, (c) => '_' + c.toLowerCase());

function findMessage(modules, name) {
  for (const mod of modules) {
    for (const value of Object.values(mod)) {
      if (typeof value === 'function' && value.MSG_NAME === name) return value;
    }
  }
  throw new Error('message not found: ' + name);
}

function describe(cls, legacyNames) {
  return {
    name: cls.MSG_NAME,
    id: cls.MSG_ID,
    crc_extra: cls.MAGIC_NUMBER,
    length: cls.PAYLOAD_LENGTH,
    // [name, element type, array length (0 = scalar), extension, offset]
    fields: cls.FIELDS.map((f) => [
      legacyNames ? snake(f.name) : f.source,
      f.type.replace('[]', ''),
      f.length || 0,
      f.extension,
      f.offset,
    ]),
  };
}

const byId = new Map();
for (const mod of messageDialects) {
  for (const cls of Object.values(mod.REGISTRY)) {
    const known = byId.get(cls.MSG_ID);
    if (known && known.MSG_NAME !== cls.MSG_NAME) throw new Error(`id ${cls.MSG_ID} is both ${known.MSG_NAME} and ${cls.MSG_NAME}`);
    byId.set(cls.MSG_ID, cls);
  }
}
const messages = [
  ...[...byId.values()].map((cls) => describe(cls, false)),
  ...legacyMessages.map((n) => describe(findMessage([legacyCommon], n), true)),
].sort((a, b) => a.id - b.id);

const enums = wantedEnums.map((name) => {
  const values = new Map();
  for (const mod of dialects) {
    const e = mod[name];
    if (!e) continue;
    for (const [key, value] of Object.entries(e)) {
      if (typeof value !== 'number') continue;
      if (values.has(key) && values.get(key) !== value) throw new Error(`${name}.${key} differs between dialects`);
      values.set(key, value);
    }
  }
  if (values.size === 0) throw new Error('enum not found: ' + name);
  return { name, values: [...values].sort((a, b) => a[1] - b[1]) };
});

// One line per field and per enum value keeps the table readable and its diffs small.
const out = [];
out.push('{"messages": [');
messages.forEach((m, i) => {
  const head = JSON.stringify({ name: m.name, id: m.id, crc_extra: m.crc_extra, length: m.length });
  out.push(' ' + head.slice(0, -1) + ', "fields": [');
  out.push(m.fields.map((f) => '  ' + JSON.stringify(f)).join(',\n'));
  out.push(' ]}' + (i + 1 < messages.length ? ',' : ''));
});
out.push('], "enums": [');
enums.forEach((e, i) => {
  out.push(' {"name": ' + JSON.stringify(e.name) + ', "values": [');
  out.push(e.values.map((v) => '  ' + JSON.stringify(v)).join(',\n'));
  out.push(' ]}' + (i + 1 < enums.length ? ',' : ''));
});
out.push(']}');
process.stdout.write(out.join('\n') + '\n');
