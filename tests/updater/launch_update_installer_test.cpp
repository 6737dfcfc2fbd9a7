/*
 * Checks how an update package is turned into an installer launch: Windows argument quoting, the
 * exe and msiexec argument lists, package kind by first bytes, and ZIP extraction.
 * InstallerLaunchTest builds each offer through prepare_update_client with hooks that record the
 * start, clean-up and exit calls in events_, so no real installer runs and the test process never
 * ends. The start hook also reads the installer back from disk while it still exists. Each launch
 * writes into a new folder under the temporary folder, and rejected launches must leave that
 * folder empty and call no hook past start.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "platform/modules/updater/installer_arguments.h"
#include "platform/modules/updater/update_package.h"
#include "platform/modules/updater/updater.h"
#include "tests/updater/updater_test_support.h"

namespace platform {
namespace {

using namespace updater_test;
namespace fs = std::filesystem;

// Starts with "MZ", which detect_package_kind maps to PackageKind::exe.
const std::string EXE = "MZ\x90\x00 an installer";
// An eight-byte prefix that detect_package_kind maps to msi; its first four bytes alone give
// unknown, as KindByFirstBytes shows.
const std::string MSI = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + " a package";

// An argument is wrapped in quotes only when it is empty, holds white space or a quote, or starts
// with '/'; inside quotes each quote is escaped, and backslashes are doubled only where a quote
// follows them.
TEST(InstallerArguments, WindowsQuoting) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {"/flag", R"("/flag")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(C:\dir\)", R"(C:\dir\)"},              // backslashes alone stay as they are
      {R"(C:\my dir\)", R"("C:\my dir\\")"},     // doubled before the closing quote
      {R"(back\"slash)", R"("back\\\"slash")"},  // and before an escaped quote
  };
  for (const auto& c : cases) EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.argument;
}

// The exe list always begins with the same four switches and then each program argument quoted on
// its own; the msi list carries them inside LAUNCHAPPARGS, where every quote of the quoted form is
// doubled, so "two words" becomes ""two words"".
TEST(InstallerArguments, ExeAndMsi) {
  const std::vector<std::string> none;
  const std::vector<std::string> some = {"--flag", "two words", "/x", R"(q"uote)"};
  EXPECT_EQ(exe_installer_arguments(none),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS"}));
  EXPECT_EQ(exe_installer_arguments(some),
            (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--flag", R"("two words")",
                                      R"("/x")", R"("q\"uote")"}));
  EXPECT_EQ(msi_installer_arguments(R"(C:\Temp\P.msi)", none),
            (std::vector<std::string>{"/i", R"(C:\Temp\P.msi)", "/passive", "/promptrestart",
                                      "AUTOLAUNCHAPP=True", R"(LAUNCHAPPARGS="")"}));
  EXPECT_EQ(msi_installer_arguments(R"(C:\Users\A B\P.msi)", some),
            (std::vector<std::string>{
                "/i", R"("C:\Users\A B\P.msi")", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True",
                R"(LAUNCHAPPARGS="--flag ""two words"" ""/x"" ""q\""uote""")"}));
  // With no system root msiexec is named bare; with one, the path is built under its System32
  // folder.
  EXPECT_EQ(msiexec_program(std::nullopt), fs::path("msiexec.exe"));
  EXPECT_EQ(msiexec_program(std::string("/sysroot")), fs::path("/sysroot/System32/msiexec.exe"));
}

// A zip prefix also counts four bytes later when it is the first one, but the second prefix does
// not; two bytes "PK", an empty input or a script header give unknown.
TEST(UpdatePackage, KindByFirstBytes) {
  struct Case {
    std::string bytes;
    PackageKind kind;
  };
  const Case cases[] = {
      {std::string("PK\x03\x04rest", 8), PackageKind::zip},
      {std::string("PK\x05\x06", 4), PackageKind::zip},
      {std::string("PK\x07\x08", 4), PackageKind::zip},
      {std::string("PK00PK\x03\x04", 8), PackageKind::zip},
      {std::string("PK00PK\x05\x06", 8), PackageKind::unknown},
      {"MZ", PackageKind::exe},
      {MSI, PackageKind::msi},
      {std::string("\xD0\xCF\x11\xE0", 4), PackageKind::unknown},
      {"PK", PackageKind::unknown},
      {"", PackageKind::unknown},
      {"#!/bin/sh", PackageKind::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_package_kind(to_bytes(c.bytes)), c.kind) << c.bytes;
}

// A ZIP made with libzip: entries given as name → content, names stored exactly as given.
std::string make_zip(const fs::path& dir,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  // Always the same file in dir, so each call replaces the previous archive.
  const fs::path path = dir / "out.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr) return {};
  for (const auto& [name, content] : entries) {
    // The final 0 tells libzip not to free the buffer, so it reads straight from the caller's
    // strings until the archive is written.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    // The name is stored unchanged, so a name such as "../evil.exe" reaches the archive as given.
    EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  EXPECT_EQ(zip_close(archive), 0);  // writes the archive; the contents must live until here
  // The caller gets the archive's bytes, not its path.
  return read_file(path);
}

// Installer launches with a recorded start and exit in place of the system's.
class InstallerLaunchTest : public ::testing::Test {
 protected:
  // Every test here signs packages with minisign, so the whole fixture is skipped without it; key_
  // is built before SetUp, so only its state is checked here.
  void SetUp() override {
    if (!has_program("minisign")) GTEST_SKIP() << "the minisign tool is not installed";
    ASSERT_TRUE(key_.ok());
  }

  // An offer of `package` signed with the test key, or of other bytes when `signed_bytes` says so.
  UpdateOffer offer(const std::string& package, UpdateTarget target,
                    std::vector<std::string> arguments = {}, bool start_fails = false,
                    std::optional<std::string> signed_bytes = std::nullopt) {
    auto settings = test_settings("https://h.example/latest.json", key_.public_key_b64());
    settings.target = std::move(target);
    settings.program_arguments = std::move(arguments);
    settings.temp_folder = temp_.path();
    // Stands in for the system start: it records the call, keeps the launch for later checks and
    // reads the installer while it exists. For msiexec the package path is the second argument,
    // quoted when it holds spaces, so the surrounding quotes are stripped before reading.
    settings.hooks.start_installer = [this, start_fails](const InstallerLaunch& launch) {
      events_.push_back("start");
      launch_ = launch;
      std::string path = launch.program.filename() == "msiexec.exe" ? launch.arguments[1]
                                                                    : launch.program.string();
      if (path.starts_with('"')) path = path.substr(1, path.size() - 2);
      installer_bytes_ = read_file(path);
      // With start_fails the hook refuses, which the launch must report as installer_start_failed.
      return start_fails ? Result<void>(Error{"refused"}) : Result<void>();
    };
    // Recording instead of acting lets the tests check the order of start, clean up and exit.
    settings.hooks.clean_up_before_exit = [this] { events_.push_back("clean up"); };
    settings.hooks.end_process = [this] { events_.push_back("exit"); };
    auto client = prepare_update_client(std::move(settings));
    EXPECT_TRUE(client.ok());
    // The signature covers signed_bytes when given and the package otherwise, so a mismatch can be
    // made without changing what is launched.
    return UpdateOffer{"0.2.0",
                       "https://h.example/p",
                       key_.sign_b64(signed_bytes.value_or(package), /*legacy=*/false),
                       {},
                       {},
                       std::move(client).value()};
  }

  // Signs and launches the package with hooks whose start succeeds.
  Result<void> launch(const std::string& package, UpdateTarget target,
                      std::vector<std::string> arguments = {}) {
    return launch_update_installer(offer(package, std::move(target), std::move(arguments)),
                                   to_bytes(package));
  }

  // The one folder the launch made under the temporary folder.
  fs::path made_folder() {
    const auto names = temp_.listing();
    // Expecting exactly one entry also checks that earlier passes removed their folders.
    EXPECT_EQ(names.size(), 1u);
    return names.empty() ? fs::path{} : temp_.path() / names[0];
  }

  // key_dir_ is declared before key_, so it exists when key_ is built from its path.
  TempDir temp_, work_, key_dir_;
  MinisignKey key_{key_dir_.path()};
  std::vector<std::string> events_;
  // The launch seen by the last start; left as it was when no start happened.
  InstallerLaunch launch_;
  std::string installer_bytes_;
};

// Runs once with no arguments and once with arguments that need quoting; start must come before
// clean-up and exit each time.
TEST_F(InstallerLaunchTest, ExeStartsBeforeTheProgramEnds) {
  const std::vector<std::string> arguments = {"--minimized", "a b", "tab\tx", "/s", "say \"hi\""};
  for (const auto& given : {std::vector<std::string>{}, arguments}) {
    events_.clear();
    ASSERT_TRUE(launch(EXE, windows_target(), given).ok());
    EXPECT_EQ(events_, (std::vector<std::string>{"start", "clean up", "exit"}));
    const fs::path folder = made_folder();
    EXPECT_TRUE(folder.filename().string().starts_with("Product-0.2.0-updater-")) << folder;
    EXPECT_EQ(launch_.program, folder / "Product-0.2.0-installer.exe");
    EXPECT_EQ(installer_bytes_, EXE);
    EXPECT_EQ(launch_.arguments, exe_installer_arguments(given));
    // Removing the folder keeps the one-entry check of made_folder valid for the next pass.
    fs::remove_all(folder);
  }
  // The parameters join the last launch's arguments with spaces, each quoted form kept as it is.
  EXPECT_EQ(installer_parameters(launch_),
            "/P /R /UPDATE /ARGS --minimized \"a b\" \"tab\tx\" \"/s\" \"say \\\"hi\\\"\"");
}

// An msi is not run itself: msiexec is started and the package, saved in the made folder, is named
// in its arguments.
TEST_F(InstallerLaunchTest, MsiGoesThroughMsiexec) {
  ASSERT_TRUE(launch(MSI, windows_target()).ok());
  const fs::path package = made_folder() / "Product-0.2.0-installer.msi";
  EXPECT_EQ(launch_.program.filename(), "msiexec.exe");
  EXPECT_EQ(launch_.arguments,
            msi_installer_arguments(package.string(), std::vector<std::string>{}));
  // No program arguments still give an explicit empty LAUNCHAPPARGS.
  EXPECT_EQ(launch_.arguments.back(), R"(LAUNCHAPPARGS="")");
  EXPECT_EQ(installer_bytes_, MSI);
}

TEST_F(InstallerLaunchTest, ZipPackages) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string installer;  // "" an error
    UpdateFailure failure;
  };
  // From the first archive the launch must choose a-Setup.exe, passing over the text file, the
  // nested exe, Z.exe, the msi and 0.EXE; an entry whose path leaves the folder makes the archive
  // unreadable.
  const Case cases[] = {
      {"first installer by listing order",
       {{"readme.txt", "r"},
        {"Z.exe", "z"},
        {"b-setup.msi", "b"},
        {"a-Setup.exe", "a"},
        {"0.EXE", "upper-case extension"},
        {"sub/inner.exe", "nested"}},
       "a-Setup.exe",
       {}},
      {"msi inside", {{"x.msi", "m"}}, "x.msi", {}},
      {"no installer at the top",
       {{"readme.txt", "r"}, {"sub/setup.exe", "s"}},
       "",
       UpdateFailure::archive_without_installer},
      {"entry escaping its folder", {{"../evil.exe", "e"}}, "", UpdateFailure::archive_unreadable},
  };
  for (const auto& c : cases) {
    const std::string zip = make_zip(work_.path(), c.entries);
    auto result = launch(zip, windows_target());
    // An empty installer name marks a rejected archive: the failure kind is checked and no folder
    // may remain.
    if (c.installer.empty()) {
      ASSERT_FALSE(result.ok()) << c.what;
      EXPECT_TRUE(failed_with(result.error(), c.failure)) << c.what;
      EXPECT_TRUE(temp_.listing().empty()) << c.what;
      continue;
    }
    ASSERT_TRUE(result.ok()) << c.what << ": " << result.error().text;
    const fs::path folder = made_folder();
    const fs::path installer = folder / c.installer;
    // An exe is started directly, an msi through msiexec with its quoted path as the second
    // argument.
    if (c.installer.ends_with(".exe")) {
      EXPECT_EQ(launch_.program, installer) << c.what;
    } else {
      EXPECT_EQ(launch_.arguments[1], quote_windows_argument(installer.string())) << c.what;
    }
    // Every entry, nested ones included, must be extracted under its own name with its content.
    for (const auto& [name, content] : c.entries) {
      EXPECT_EQ(read_file(folder / name), content) << name;
    }
    fs::remove_all(folder);
  }
}

// Each rejection must leave the temporary folder empty and call no hook, except a refused start,
// which reaches the start hook but neither clean-up nor exit.
TEST_F(InstallerLaunchTest, RejectedWithNothingWrittenAndTheProgramRunning) {
  const std::string zip = make_zip(work_.path(), {{"setup.exe", "MZ"}});
  struct Case {
    const char* what;
    UpdateTarget target;
    std::string package;
    bool start_fails;
    UpdateFailure failure;
    std::optional<std::string> signed_bytes = std::nullopt;
  };
  // On build_update_target every Windows format is refused, even an exe inside a zip, while the
  // signature case signs EXE plus "!" yet launches EXE.
  const Case cases[] = {
      {"signature of other bytes", windows_target(), EXE, false, UpdateFailure::signature_invalid,
       EXE + "!"},
      {"exe on this Linux build", build_update_target(), EXE, false,
       UpdateFailure::installer_not_supported},
      {"msi on this Linux build", build_update_target(), MSI, false,
       UpdateFailure::installer_not_supported},
      {"zip with an exe on this Linux build", build_update_target(), zip, false,
       UpdateFailure::installer_not_supported},
      {"unknown format", windows_target(), "#!/bin/sh\n", false,
       UpdateFailure::package_format_unknown},
      {"the installer does not start", windows_target(), EXE, true,
       UpdateFailure::installer_start_failed},
  };
  for (const auto& c : cases) {
    events_.clear();
    auto result = launch_update_installer(
        offer(c.package, c.target, {}, c.start_fails, c.signed_bytes), to_bytes(c.package));
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_TRUE(failed_with(result.error(), c.failure)) << c.what << ": " << result.error().text;
    EXPECT_TRUE(temp_.listing().empty()) << c.what;
    EXPECT_EQ(events_,
              (c.start_fails ? std::vector<std::string>{"start"} : std::vector<std::string>{}))
        << c.what;
  }
}

// Without an injected start the system's own is used; this build has none for Windows
// installers, so the launch fails and the process lives on.
TEST_F(InstallerLaunchTest, DefaultStartOnThisSystemKeepsRunning) {
  auto given = offer(EXE, windows_target());
  auto settings = given.client.settings();
  // With start_installer cleared the client falls back to the system's own start.
  settings.hooks.start_installer = nullptr;
  settings.hooks.end_process = [this] { events_.push_back("exit"); };
  auto client = prepare_update_client(settings);
  ASSERT_TRUE(client.ok());
  // The offer reuses the signature of the first offer with the new client.
  auto result = launch_update_installer(
      UpdateOffer{"0.2.0", "https://h.example/p", given.package_signature, {}, {}, *client},
      to_bytes(EXE));
#ifdef _WIN32
  GTEST_SKIP() << "would start a real installer";
#endif
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(failed_with(result.error(), UpdateFailure::installer_start_failed));
  // A failed default start must not end the process, so exit is never recorded and no extracted
  // file remains.
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(temp_.listing().empty());
}

}  // namespace
}  // namespace platform
