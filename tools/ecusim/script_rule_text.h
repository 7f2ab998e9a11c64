// The text form of a scripted ECU answer (ScriptRule), as the box simulator's
// --ecu-rule option takes it:
//
//   SID[:PARAM],ACTION[,count=K][,ecu=AA]
//
//   SID     the service id, hexadecimal (21, 0x18)
//   PARAM   only requests whose first parameter byte is PARAM (local
//           identifier, identification option, control number), hexadecimal
//   ACTION  neg=CODE    a negative answer 7F SID CODE
//           pending=N   N answers 7F SID 78 (response pending), then the answer
//           silence     no answer at all
//   count=K the next K matching requests (default 1; 0 = every one, for
//           ever); later requests are answered normally
//   ecu=AA  only the ECU at address AA (default: any ECU)
#pragma once

#include <string>

#include "tools/ecusim/vehicle_sim.h"

namespace ecusim {

// False with a message naming the text on a malformed rule.
bool ParseScriptRule(const std::string& text, ScriptRule& rule, std::string& error);

}  // namespace ecusim
