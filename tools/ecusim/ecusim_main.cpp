// ecusim: try requests on a simulated vehicle by hand.
//
//   ecusim [--no-p3max] VEHICLE-FILE [DESCRIPTIONS-FOLDER]
//
// --no-p3max keeps every session open however long the tester stays silent.
// Reads commands from standard input, one a line (kConsoleUsage lists them), and prints every answer
// with the delay before it, and every session that timed out.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/ecusim/console_commands.h"
#include "tools/ecusim/vehicle_sim.h"

namespace {

std::vector<uint8_t> WithChecksum(std::vector<uint8_t> bytes) {
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(sum);
    return bytes;
}

void Print(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) std::printf(" %02X", b);
    std::printf("\n");
}

void Print(const std::vector<ecusim::SimAnswer>& answers) {
    if (answers.empty()) std::printf("(silence)\n");
    for (const ecusim::SimAnswer& a : answers) {
        std::printf("+%ums", a.delayMs);
        Print(a.message);
    }
}

void PrintTimeouts(ecusim::VehicleSim& sim) {
    for (const ecusim::SessionTimeout& t : sim.TakeSessionTimeouts())
        std::printf("ECU %02X ended its session at t=%llums: no request for %llums (P3max)\n", t.address,
                    static_cast<unsigned long long>(t.atMs), static_cast<unsigned long long>(t.idleMs));
}

void Run(ecusim::VehicleSim& sim, const ecusim::ConsoleCommand& command) {
    using ecusim::ConsoleVerb;
    switch (command.verb) {
        case ConsoleVerb::kBlank:
            break;
        case ConsoleVerb::kWait:
            sim.Advance(command.waitMs);
            PrintTimeouts(sim);
            std::printf("t=%llums\n", static_cast<unsigned long long>(sim.NowMs()));
            break;
        case ConsoleVerb::kFastInit:
            Print(sim.FastInit(WithChecksum(command.bytes)));
            break;
        case ConsoleVerb::kFiveBaud: {
            const std::vector<uint8_t> keys = sim.FiveBaudInit(command.bytes[0]);
            if (keys.empty())
                std::printf("(silence)\n");
            else
                Print(keys);
            break;
        }
        case ConsoleVerb::kCan: {
            const std::vector<ecusim::ObdAnswer> answers =
                sim.ObdRequest(ecusim::ObdBus::kCan, command.bytes, command.canId);
            if (answers.empty()) std::printf("(silence)\n");
            for (const ecusim::ObdAnswer& a : answers) {
                std::printf("+%ums %03X", a.delayMs, a.canId);
                Print(a.data);
            }
            break;
        }
        case ConsoleVerb::kKLine:
            Print(sim.Request(WithChecksum(command.bytes)));
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ecusim::ConsoleArgs args;
    std::string error;
    if (!ecusim::ParseConsoleArgs(std::vector<std::string>(argv + 1, argv + argc), args, error)) {
        std::fprintf(stderr, "ecusim: %s\n%s", error.c_str(), ecusim::kConsoleUsage);
        return 2;
    }
    if (args.help) {
        std::fputs(ecusim::kConsoleUsage, stdout);
        return 0;
    }
    auto sim = ecusim::VehicleSim::Load(args.vehicleFile, args.descriptionsDir, error);
    if (sim == nullptr) {
        std::fprintf(stderr, "ecusim: %s\n", error.c_str());
        return 1;
    }
    sim->SetSessionTimeouts(args.p3max);
    std::string line;
    while (std::getline(std::cin, line)) {
        PrintTimeouts(*sim);
        if (const std::optional<ecusim::ConsoleCommand> command = ecusim::ParseConsoleLine(line))
            Run(*sim, *command);
        else
            std::printf("? %s\n", line.c_str());
    }
    return 0;
}
