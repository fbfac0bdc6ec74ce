// Runs OpenVeli on a bridge worker, as the open_veli command does, for the VELI tests.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "bridge/workers.h"
#include "veli/open_veli.h"

namespace halovarde::test {

class VeliSession {
 public:
  // "" once the script is registered (the worker then drains the page's connection), else the
  // VeliError text.
  std::string Start(const veli::VeliSettings& settings, const std::string& script) {
    return StartInBackground(settings, script).get();
  }
  // Starts without waiting; the answer arrives through the returned future.
  std::future<std::string> StartInBackground(const veli::VeliSettings& settings, const std::string& script) {
    auto answer = std::make_shared<std::promise<std::string>>();
    std::future<std::string> result = answer->get_future();
    workers_.Start([settings, script, answer](std::stop_token stop) {
      try {
        veli::OpenVeli(settings, script, [&] { answer->set_value(""); }, stop);
      } catch (const veli::VeliError& e) {
        answer->set_value(e.what());
      }
    });
    return result;
  }
  // Stops every session (their waits and drained connections) and joins the workers.
  void Stop() { workers_.StopAndJoin(); }

 private:
  bridge::Workers workers_;
};

}  // namespace halovarde::test
