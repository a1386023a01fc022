// What the test plug-in counts; read through its exported
// <name>plugin_stat(int) function.
#ifndef IMSDK_TESTS_CORE_PLUGIN_TESTPLUGINSTATS_H
#define IMSDK_TESTS_CORE_PLUGIN_TESTPLUGINSTATS_H

enum testPluginStat {
  tps_created = 0,
  tps_released,
  tps_slotSet,
  tps_trans,
  tps_freed,
  tps_requestsHeld,  // request records made by transData and not yet deleted
  tps_stage0,        // stages 0 to 7 follow
  tps_count = tps_stage0 + 8,
};

// The range of the accepted test plug-in.
// Its highest command is refused by transData; the one below it is taken
// and never answered.
enum { kTestPluginMin = 11000, kTestPluginMax = 11999, kTestPluginSilent = 11998 };
// The range of the plug-in with the optional entry point (libaliasplugin.so).
enum { kAliasPluginMin = 12000 };

#endif
