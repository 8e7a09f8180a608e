#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "shell/updater/manifest.hpp"
#include "shell/updater/update_client.hpp"
#include "support/local_http_server.hpp"
#include "support/minisign_signer.hpp"
#include "support/scratch_dir.hpp"

namespace ambrin::testing {

// A release endpoint on 127.0.0.1 offering version 0.6.0 of a 1000-byte program, signed
// with a key made for the test, and an installed program file in a temporary folder.
class UpdaterFixture : public ::testing::Test {
 protected:
  static constexpr std::size_t kSize = 1000;

  void SetUp() override {
    std::mt19937 random(7);
    for (std::size_t i = 0; i < kSize; ++i) program_ += static_cast<char>(random() & 0xff);
    signature_ = signer_.signature_base64(program_);
    local_.server.Get(
        "/latest.json", [this](const httplib::Request& request, httplib::Response& response) {
          accept_seen_ = request.get_header_value("Accept");
          response.status = manifest_status_;
          response.set_content(manifest_body_.empty() ? manifest_.dump() : manifest_body_,
                               "application/json");
        });
    // Sent with its length in pieces of 300 bytes.
    local_.server.Get(
        "/ambrin-0.6.0", [this](const httplib::Request&, httplib::Response& response) {
          response.set_content_provider(kSize, "application/octet-stream",
                                        [this](size_t offset, size_t, httplib::DataSink& sink) {
                                          sink.write(program_.data() + offset,
                                                     std::min<size_t>(300, kSize - offset));
                                          return true;
                                        });
        });
    local_.start();
    manifest_ = {{"version", "0.6.0"},
                 {"notes", "Fixes"},
                 {"pub_date", "2025-06-01T10:00:00Z"},
                 {"platforms",
                  {{shell::updater::release_target(),
                    {{"url", local_.url("/ambrin-0.6.0")}, {"signature", signature_}}}}}};

    executable_ = folder_.path() / "ambrin";
    std::ofstream(executable_) << "old program";
    ::chmod(executable_.c_str(), 0750);

    options_.endpoints = {local_.url("/latest.json")};
    options_.pubkey = signer_.public_key_base64();
    options_.current_version = "0.5.1";
    options_.executable = executable_;
    options_.dangerous_insecure_transport = true;
  }

  void TearDown() override { local_.stop(); }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  MinisignSigner signer_;
  std::string program_;
  std::string signature_;
  nlohmann::json manifest_;
  std::string manifest_body_;  // sent instead of the manifest when set
  int manifest_status_ = 200;
  std::string accept_seen_;
  LocalHttpServer local_;
  ScratchDir folder_;
  std::filesystem::path executable_;
  shell::updater::UpdaterOptions options_;
};

}  // namespace ambrin::testing
