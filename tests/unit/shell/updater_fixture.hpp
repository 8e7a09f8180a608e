#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/updater/release_manifest.hpp"
#include "shell/updater/update_client.hpp"
#include "support/local_http_server.hpp"
#include "support/minisign_signer.hpp"
#include "support/scratch_dir.hpp"
#include "support/tar_archive.hpp"

namespace ambrin::testing {

// A release endpoint on 127.0.0.1 offering version 0.6.0 of the program (an archive of
// its whole tree), signed with a key made for the test, and an installed program in a
// temporary folder: releases/tree.old, named by the link `current`.
class UpdaterFixture : public ::testing::Test {
 protected:
  // A program that reports `version` when asked with --version, as the real one does.
  static std::string program_script(const std::string& version) {
    return "#!/bin/sh\n[ \"$1\" = --version ] && echo " + version + "\n";
  }

  // The program's tree as its package holds it, in the folder ambrin-0.6.0.
  static std::vector<ArchiveEntry> new_tree() {
    return {{"ambrin-0.6.0/ambrin", program_script("0.6.0"), 0755, {}},
            {"ambrin-0.6.0/resources/versions.json", R"({"gateway": "0.2.0"})", 0644, {}},
            {"ambrin-0.6.0/resources/node/lib/npm-cli.js", "npm", 0755, {}},
            {"ambrin-0.6.0/resources/node/bin/npm", "", 0777, "../lib/npm-cli.js"}};
  }

  void SetUp() override {
    program_ = tar_gz(new_tree());
    size_ = program_.size();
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
          response.set_content_provider(size_, "application/octet-stream",
                                        [this](size_t offset, size_t, httplib::DataSink& sink) {
                                          sink.write(program_.data() + offset,
                                                     std::min<size_t>(300, size_ - offset));
                                          return true;
                                        });
        });
    // Endless unless the test ends: a body without end, and one that stops after a byte.
    local_.server.Get("/endless", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider(
          "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
            const std::string block(64 * 1024, 'x');
            return !closing_ && sink.write(block.data(), block.size());
          });
    });
    local_.server.Get("/stalled", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider(
          "application/octet-stream",
          [this, sent = false](size_t, httplib::DataSink& sink) mutable {
            if (!sent) sent = sink.write("x", 1);
            while (!closing_ && sink.is_writable()) {
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
          });
    });
    local_.start();
    manifest_ = {{"version", "0.6.0"},
                 {"notes", "Fixes"},
                 {"pub_date", "2025-06-01T10:00:00Z"},
                 {"platforms",
                  {{shell::updater::release_target(),
                    {{"url", local_.url("/ambrin-0.6.0")}, {"signature", signature_}}}}}};

    old_tree_ = folder_.path() / "releases" / "tree.old";
    std::filesystem::create_directories(old_tree_ / "resources");
    executable_ = old_tree_ / "ambrin";
    std::ofstream(executable_) << "old program";
    ::chmod(executable_.c_str(), 0750);
    std::ofstream(old_tree_ / "resources" / "versions.json") << R"({"gateway": "0.1.0"})";
    std::filesystem::create_symlink("releases/tree.old", folder_.path() / "current");

    options_.endpoints = {local_.url("/latest.json")};
    options_.pubkey = signer_.public_key_base64();
    options_.current_version = "0.5.1";
    options_.executable = executable_;
    options_.dangerous_insecure_transport = true;
  }

  void TearDown() override {
    closing_ = true;
    local_.stop();
  }

  // The release the manifest offers.
  shell::updater::Release release() const {
    return *shell::updater::read_release(manifest_, shell::updater::release_target());
  }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The tree that `current` names.
  std::filesystem::path current_tree() const {
    return std::filesystem::canonical(folder_.path() / "current");
  }

  MinisignSigner signer_;
  std::size_t size_ = 0;
  std::string program_;
  std::string signature_;
  nlohmann::json manifest_;
  std::string manifest_body_;  // sent instead of the manifest when set
  int manifest_status_ = 200;
  std::string accept_seen_;
  std::atomic<bool> closing_{false};
  LocalHttpServer local_;
  ScratchDir folder_;
  std::filesystem::path old_tree_;
  std::filesystem::path executable_;
  shell::updater::UpdaterOptions options_;
};

}  // namespace ambrin::testing
