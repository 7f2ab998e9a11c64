// The program's communication thread over the build's libzeph32.so, registered as the only
// interface in a private machine root; its replies are queued for the test to take in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/comm/pass_thru_thread.h"
#include "platform/settings_store.h"
#include "tests/support/e2e_harness.h"

namespace e2e {

class CCommThreadRun {
public:
    struct Reply {
        std::uint32_t message = 0;
        void* request = nullptr;
        std::uint32_t result = 0;
    };

    // Registers the library under `machineName` of the private root and starts the thread;
    // false when either fails.
    bool Start(const std::string& machineName) {
        const std::string root = UsePrivateSettingsRoots();
        machine_ = std::make_unique<platform::CSettingsStore>(root + "/" + machineName);
        const std::string v = "SOFTWARE\\KTW\\Quenta\\PassThruDevice\\Zeph32";
        const std::string d = v + "\\Devices\\Box";
        if (!(machine_->SetU32(v, "Id", 1) && machine_->SetString(v, "Name", "Demo maker") &&
              machine_->SetU32(d, "DeviceId", 1) && machine_->SetString(d, "Name", "Demo box") &&
              machine_->SetString(d, "ProtocolsSupported", "ISO14230") &&
              machine_->SetString(d, "ConfigApplication", "") &&
              machine_->SetString(d, "FunctionLibrary", BinDir() + "/libzeph32.so")))
            return false;
        Open.VendorKey = v;
        Open.DeviceKey = d;
        thread_ = std::make_unique<CPassThruThread>(
            [this](std::uint32_t message, void* request, std::uint32_t result) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    replies_.push_back({message, request, result});
                }
                changed_.notify_all();
            });
        thread_->Library().SetMachineStore(machine_.get());
        return thread_->Start();
    }
    ~CCommThreadRun() {
        if (thread_) {
            thread_->PostQuit();
            thread_->Join();
        }
    }

    bool Post(std::uint32_t message, void* request) { return thread_ && thread_->Post(message, request); }

    // The oldest reply not yet taken; false when none came within the time.
    bool NextReply(Reply& reply, std::chrono::seconds within) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, within, [this] { return !replies_.empty(); })) return false;
        reply = replies_.front();
        replies_.pop_front();
        return true;
    }

    // Posts one request and waits for its reply; the reply's result, or a marker that cannot be
    // a result when the post was refused, no reply came or it answered something else.
    std::uint32_t Run(std::uint32_t message, void* request) {
        if (!Post(message, request)) return 0xDEADBEEF;
        Reply r;
        if (!NextReply(r, std::chrono::seconds(20))) return 0xDEADBEEE;
        if (r.message != WM_PT_DONE + (message - WM_PT_OPEN) || r.request != request) return 0xDEADBEED;
        return r.result;
    }

    PT_OPEN Open;

private:
    std::unique_ptr<platform::CSettingsStore> machine_;
    std::unique_ptr<CPassThruThread> thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Reply> replies_;
};

}  // namespace e2e
