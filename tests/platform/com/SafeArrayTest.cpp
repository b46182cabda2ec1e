// SAFEARRAY: bounds, element copies, locks, arrays inside variants.
#include "ComTesting.h"

using namespace comtest;

namespace {

TEST(SafeArray, VectorOfStringsCopiesInAndOut)
{
    // The arguments are the lower bound and the element count, so the valid indices are 1 to 3.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 1, 3);
    ASSERT_NE(psa, nullptr);
    LONG lo = 0, hi = 0;
    ASSERT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), sizeof(BSTR));
    VARTYPE vt = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_BSTR);

    Bstr item(u"two");
    LONG index = 2;
    ASSERT_EQ(SafeArrayPutElement(psa, &index, static_cast<BSTR>(item)), S_OK);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &index, &out), S_OK);
    EXPECT_EQ(std::u16string(out), u"two");
    // Put stored a copy and Get returned another one, so the caller owns out and frees it.
    EXPECT_NE(out, static_cast<BSTR>(item));
    SysFreeString(out);

    // 0 and 4 are the nearest indices outside the bounds 1 to 3.
    for (LONG bad : {0, 4, -1}) {
        EXPECT_EQ(SafeArrayGetElement(psa, &bad, &out), DISP_E_BADINDEX) << bad;
        EXPECT_EQ(SafeArrayPutElement(psa, &bad, static_cast<BSTR>(item)), DISP_E_BADINDEX) << bad;
    }
    // Dimensions are numbered from 1, so in this one-dimensional array both 2 and 0 are out of
    // range.
    EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lo), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetUBound(psa, 0, &hi), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, IndicesStartAtTheRightmostDimension)
{
    // Two rows of three: bounds given left to right.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
    SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(psa, nullptr);
    LONG lo = 0, hi = 0;
    // Dimension 2 is the right-hand bound {3, 10}: three elements from 10, so its upper bound is
    // 10 + 3 - 1 = 12.
    SafeArrayGetLBound(psa, 2, &lo);
    SafeArrayGetUBound(psa, 2, &hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 12);
    for (LONG row = 0; row < 2; ++row)
        for (LONG col = 10; col < 13; ++col) {
            // The index order is the reverse of the bounds: column first, then row. Swapped, {0,
            // 10} would be out of bounds.
            LONG at[2] = {col, row};
            LONG value = row * 100 + col;
            ASSERT_EQ(SafeArrayPutElement(psa, at, &value), S_OK);
        }
    LONG* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    // Row-major: the rightmost index varies fastest.
    EXPECT_EQ(data[0], 10);
    // An element lies at row * 3 + (col - 10). Position 2 is row 0, column 12, value 12; position
    // 3 is row 1, column 10, value 110.
    EXPECT_EQ(data[2], 12);
    EXPECT_EQ(data[3], 110);
    // SafeArrayAccessData holds a lock, and the array cannot be destroyed until it is given back.
    // A second unaccess finds no lock left and fails.
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, VariantsOwnTheirArrays)
{
    // Declared before v, so it outlives the array that refers to it. Its count starts at 1.
    Counted object;
    Var v;
    v.vt = VT_ARRAY | VT_UNKNOWN;
    v.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    LONG index = 1;
    ASSERT_EQ(SafeArrayPutElement(v.parray, &index, &object), S_OK);
    // The array took its own reference: 1 + 1.
    EXPECT_EQ(object.refs, 2u);
    {
        Var copy;
        ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
        // The copy has a separate array, and copying its elements adds a third reference, which
        // goes when copy leaves the scope.
        EXPECT_NE(copy.parray, v.parray);
        EXPECT_EQ(object.refs, 3u);
    }
    EXPECT_EQ(object.refs, 2u);
    VARTYPE vt = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(v.parray, &vt), S_OK);
    EXPECT_EQ(vt, VT_UNKNOWN);
    // Clearing the variant destroys the array and releases its elements, which leaves the test's
    // own reference.
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, BadArgumentsAreRefused)
{
    SAFEARRAYBOUND bound = {1, 0};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    // Destroying a null array counts as success, unlike reading from one below.
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    LONG index = 0;
    EXPECT_EQ(SafeArrayGetElement(nullptr, &index, &index), E_INVALIDARG);
}

} // namespace
