// ecusim: try requests on a simulated vehicle by hand.
//
//   ecusim [--no-p3max] VEHICLE-FILE [DESCRIPTIONS-FOLDER]
//
// --no-p3max keeps every session open however long the tester stays silent.
// Reads commands from standard input, one a line:
//   init HH HH ...   fast initialisation with this startCommunication message
//   5baud HH         five-baud initialisation of an address
//   wait MS          move the simulation clock on
//   HH HH ...        a request; the checksum is added (OBD-II: C2 33 F1 01 00 after
//                    init C1 33 F1 81, or 68 6A F1 01 00 after 5baud 33)
//   can [ID] HH ...  an OBD-II request on CAN (service byte first) to the functional id
//                    7DF or the physical id ID (7E0-7E7)
// and prints every answer with the delay before it, and every session that timed out.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ecusim/vehicle_sim.h"

namespace {

bool ParseHex(std::istringstream& in, std::vector<uint8_t>& out) {
    std::string word;
    while (in >> word) {
        if (word.size() > 2 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return true;
}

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

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool p3max = args.empty() || args.front() != "--no-p3max";
    if (!p3max) args.erase(args.begin());
    if (args.empty() || args.size() > 2) {
        std::fprintf(
            stderr,
            "usage: ecusim [--no-p3max] VEHICLE-FILE [DESCRIPTIONS-FOLDER]\n"
            "reads lines: init HH.. | 5baud HH | wait MS | can [ID] HH.. | HH.. (a K-line request)\n");
        return 2;
    }
    std::string error;
    auto sim = ecusim::VehicleSim::Load(args[0], args.size() > 1 ? args[1] : "", error);
    if (sim == nullptr) {
        std::fprintf(stderr, "ecusim: %s\n", error.c_str());
        return 1;
    }
    sim->SetSessionTimeouts(p3max);
    std::string line;
    while (std::getline(std::cin, line)) {
        PrintTimeouts(*sim);
        std::istringstream in(line);
        std::string first;
        if (!(in >> first)) continue;
        std::vector<uint8_t> bytes;
        if (first == "wait") {
            unsigned long ms = 0;
            if (in >> ms && ms <= 0xFFFFFFFFul) {
                sim->Advance(static_cast<uint32_t>(ms));
                PrintTimeouts(*sim);
                std::printf("t=%llums\n", static_cast<unsigned long long>(sim->NowMs()));
                continue;
            }
        } else if (first == "init") {
            if (ParseHex(in, bytes)) {
                Print(sim->FastInit(WithChecksum(bytes)));
                continue;
            }
        } else if (first == "can") {
            // An optional three-digit CAN id, then the request.
            std::string rest = line.substr(line.find("can") + 3);
            uint16_t id = ecusim::kObdFunctionalCanId;
            std::string word;
            if (std::istringstream(rest) >> word && word.size() == 3 &&
                word.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
                id = static_cast<uint16_t>(std::stoul(word, nullptr, 16));
                rest = rest.substr(rest.find(word) + 3);
            }
            std::istringstream request(rest);
            if (ParseHex(request, bytes) && !bytes.empty()) {
                const std::vector<ecusim::ObdAnswer> answers =
                    sim->ObdRequest(ecusim::ObdBus::kCan, bytes, id);
                if (answers.empty()) std::printf("(silence)\n");
                for (const ecusim::ObdAnswer& a : answers) {
                    std::printf("+%ums %03X", a.delayMs, a.canId);
                    Print(a.data);
                }
                continue;
            }
        } else if (first == "5baud") {
            if (ParseHex(in, bytes) && bytes.size() == 1) {
                const std::vector<uint8_t> keys = sim->FiveBaudInit(bytes[0]);
                if (keys.empty())
                    std::printf("(silence)\n");
                else
                    Print(keys);
                continue;
            }
        } else {
            std::istringstream all(line);
            if (ParseHex(all, bytes)) {
                Print(sim->Request(WithChecksum(bytes)));
                continue;
            }
        }
        std::printf("? %s\n", line.c_str());
    }
    return 0;
}
