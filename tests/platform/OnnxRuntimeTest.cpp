// The runtime that scripts/bootstrap installs must offer the API table our code asks for.

#include <onnxruntime_c_api.h>

#include <gtest/gtest.h>

TEST (OnnxRuntime, OffersApiTableVersion14)
{
    const auto* base = OrtGetApiBase();
    ASSERT_NE (base, nullptr);
    EXPECT_NE (base->GetApi (14), nullptr);
    EXPECT_STRNE (base->GetVersionString(), "");
}
