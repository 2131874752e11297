// A scratch folder of the running test's own, so that tests run at once never share files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace durmalt::testing {

/// The folder <temp>/<prefix>_<process id>_<test name>, made empty (what an earlier run left
/// there is removed). The test removes it when it is done.
inline std::filesystem::path fresh_scratch_folder(const std::string& prefix) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (prefix + "_" + std::to_string(::getpid()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace durmalt::testing
