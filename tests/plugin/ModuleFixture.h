/*
 * Opens a plugin module once for a whole test suite and gives the tests its factory for paradigms.
 * When opening fails, SetUpTestSuite just returns, and SetUp then fails each test with the
 * module's own error. Create passes ownership to the test, which must let go of the paradigm
 * before TearDownTestSuite deletes the module.
 */
#ifndef NORVEL_TESTS_MODULEFIXTURE_H
#define NORVEL_TESTS_MODULEFIXTURE_H

#include <gtest/gtest.h>

#include <memory>

#include "PluginModule.h"
#include "norvel/ModuleEntryPoints.h"
#include "norvel/Paradigm.h"

namespace Norvel {

// Loads Retrovane.np once per test suite, as a host does.
class ModuleFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        module_ = new NorvelHost::PluginModule;
        if (!module_->Open(RETROVANE_MODULE_PATH)) return;
        create_ = module_->Function<ModuleEntryPoints::CreateFunction>(ModuleEntryPoints::kCreateParadigm);
    }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
        create_ = nullptr;
    }

protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, where Create would call a null
        // pointer.
        ASSERT_TRUE(module_->IsOpen()) << module_->Error();
        ASSERT_NE(create_, nullptr) << module_->Error();
    }
    std::unique_ptr<Paradigm> Create() { return std::unique_ptr<Paradigm>(create_()); }
    static NorvelHost::PluginModule& Module() { return *module_; }

private:
    static inline NorvelHost::PluginModule* module_ = nullptr;
    static inline ModuleEntryPoints::CreateFunction create_ = nullptr;
};

}  // namespace Norvel

#endif
