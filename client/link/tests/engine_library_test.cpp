// Finding and opening a library: where it is looked for, what a failure says, and that the
// library is closed when its last holder goes.
#include "client/link/engine_library.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace jov::client::link {
namespace {

using ::testing::HasSubstr;

TEST(EngineLibrary, IsLookedForBesideTheProgramsLibrariesThenBesideItThenByName) {
    const std::vector<std::string> installed = libraryCandidates("libwvx.so", "/opt/jov/bin");
    ASSERT_GE(installed.size(), 3u);
    EXPECT_EQ(installed.front(), "/opt/jov/lib/libwvx.so");
    EXPECT_EQ(installed[installed.size() - 2], "/opt/jov/bin/libwvx.so");
    EXPECT_EQ(installed.back(), "libwvx.so");

    // Without the program's folder only the usual search is left; a path is taken as it is.
    EXPECT_EQ(libraryCandidates("libwvx.so", ""), std::vector<std::string>{"libwvx.so"});
    EXPECT_EQ(libraryCandidates("/tmp/libwvx.so", "/opt/jov/bin"),
              std::vector<std::string>{"/tmp/libwvx.so"});

    // The build's layout: programs in bin, libraries in lib beside it.
    const std::string ownFolder = programDirectory();
    ASSERT_FALSE(ownFolder.empty());
    EXPECT_TRUE(std::filesystem::exists(libraryCandidates("libwvspeech.so", ownFolder).front()));
}

TEST(EngineLibrary, AFailureNamesTheLibraryThePathAndTheLoadersReason) {
    std::string problem;
    EXPECT_FALSE(EngineLibrary::open("libwvnowhere.so", "/nonexistent/bin", problem));
    EXPECT_THAT(problem, HasSubstr("libwvnowhere.so is not at /nonexistent/lib/libwvnowhere.so "));
    EXPECT_THAT(problem, HasSubstr(" nor /nonexistent/bin/libwvnowhere.so, and loading it by "
                                   "name failed: "));
    EXPECT_THAT(problem, HasSubstr("cannot open shared object file"));

    // A file that is there but is no library: its own path and why it did not load.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("jov_engine_library_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path notALibrary = folder / "libwvbroken.so";
    std::ofstream(notALibrary) << "not an ELF file";
    problem.clear();
    EXPECT_FALSE(EngineLibrary::open("libwvbroken.so", folder.string(), problem));
    EXPECT_THAT(problem, HasSubstr("libwvbroken.so: cannot load " + notALibrary.string() + ": "));
    std::filesystem::remove_all(folder);
}

bool loaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);  // NOLOAD counted one more reference
    return true;
}

TEST(EngineLibrary, IsUnloadedWhenItsLastHolderGoesUnlessKeptAndAMissingExportIsNamed) {
    // Codec copies that nothing else in this program loads.
    std::string problem;
    std::optional<EngineLibrary> library = EngineLibrary::open("WvCodec_16.so", problem);
    ASSERT_TRUE(library) << problem;
    const std::string path = library->path();
    EXPECT_TRUE(loaded(path));

    int (*init)() = nullptr;
    EXPECT_TRUE(library->bind(init, "WV_Init", problem));
    EXPECT_NE(init, nullptr);
    int (*pause)(uint32_t) = nullptr;
    EXPECT_FALSE(library->bind(pause, "Pause", problem));
    EXPECT_EQ(pause, nullptr);
    EXPECT_THAT(problem, HasSubstr(path + ": no export Pause: "));

    {
        EngineLibrary moved = std::move(*library);
        library.reset();  // the moved-from holder closes nothing
        EXPECT_TRUE(loaded(path));
    }
    EXPECT_FALSE(loaded(path));

    // Opened never to be unloaded (as the engines are): closed, it stays.
    std::optional<EngineLibrary> kept =
        EngineLibrary::open("WvCodec_15.so", problem, Unloading::Never);
    ASSERT_TRUE(kept) << problem;
    const std::string keptPath = kept->path();
    kept.reset();
    EXPECT_TRUE(loaded(keptPath));
}

}  // namespace
}  // namespace jov::client::link
