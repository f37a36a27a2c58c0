// KD-tree node codec, build entry checks, simple build layout and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core_hooks.h"
#include "guard.h"
#include "raytrace/kdnode.h"
#include "raytrace/raytrace.h"

namespace {

using zvqr::kd::KDNode;

// Stored words are signed; viewing them as unsigned lets a case give its expected value in hex
// with the top bit set, so a w0 of -16 compares as 0xfffffff0.
uint32_t u32(int32_t w) { return uint32_t(w); }

// ---- codec ----

TEST(KDNodeCodec, FixedEncodings) {
  struct Case {
    const char* name;
    KDNode node;
    uint32_t w0, w1;
  };
  // Interior nodes hold the byte offset of the child pair plus the axis in w0 (16 + 1 = 17) and
  // the split's float bits in w1. Inline leaves set the top bit of both words and keep the count
  // in the low two bits of w1: for 3 then 5, w0 carries 3 and w1 carries 5 * 4 + 2 = 0x16. Three
  // indices store the middle one in w1, 6 * 4 + 3 = 0x1b, and its two differences, 1 and 1, in w0.
  const Case cases[] = {
      {"interior y at 2.5, pair 16 on", KDNode::interior(1, 16, 2.5f), 17, 0x40200000},
      {"interior z, pair 1000 on", KDNode::interior(2, 1000, -1.0f), 1002, 0xbf800000},
      {"root list leaf", KDNode::listLeaf(16, 3), 0xfffffff0, 3},
      {"empty leaf", KDNode::listLeaf(16, 0), 0xfffffff0, 0},
      {"inline 9", KDNode::inline1(9), 0x80000009, 0x80000001},
      {"inline 3 then 5", KDNode::inline2(3, 5), 0x80000003, 0x80000016},
      {"inline 5 6 7", KDNode::inline3(5, 6, 7), 0x80010001, 0x8000001b},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.w0, u32(c.node.w0)) << c.name;
    EXPECT_EQ(c.w1, u32(c.node.w1)) << c.name;
  }
}

// Which index lists the inline forms take, and in which read-back order.
TEST(KDNodeCodec, InlineChoiceAndReadBack) {
  // Largest index that fits in w1: 29 bits are left between the top bit and the two count bits. An
  // index in w0 has 31 bits, which is why the single index 0x7fffffff is still taken.
  constexpr int32_t M = 0x1fffffff;
  struct Case {
    std::vector<int32_t> list;
    bool inlined;
    std::vector<int32_t> readBack;
  };
  // Two indices need one that fits in w1. Three need the middle one to fit there and differences
  // of at most 0x7fff below it and 0xffff above it. In the M - 3, M + 1, M + 9 row the differences
  // are only 4 and 8, so the size of the middle index alone causes the refusal.
  const Case cases[] = {
      {{9}, true, {9}},
      {{0x7fffffff}, true, {0x7fffffff}},
      {{-1}, false, {}},
      {{5, 3}, true, {3, 5}},           // t[1] into w0, t[0] into w1
      {{M, 7}, true, {7, M}},
      {{M + 1, 7}, true, {M + 1, 7}},   // t[0] too large for w1: the other way round
      {{M + 1, M + 1}, false, {}},
      {{4, -2}, false, {}},
      {{7, 5, 6}, true, {5, 6, 7}},
      {{0, 40000, 40001}, false, {}},   // mid - lo above 0x7fff
      {{100, 100 + 0x7fff, 100 + 0x7fff + 0xffff}, true, {100, 100 + 0x7fff, 100 + 0x7fff + 0xffff}},
      {{100, 100 + 0x7fff, 100 + 0x7fff + 0x10000}, false, {}},
      {{M - 3, M, M + 9}, true, {M - 3, M, M + 9}},
      {{M - 3, M + 1, M + 9}, false, {}},
      {{2, 2, 2}, true, {2, 2, 2}},
      {{1, 2, -3}, false, {}},
      {{1, 2, 3, 4}, false, {}},
  };
  for (const Case& c : cases) {
    KDNode n{0, 0};
    const bool inlined = KDNode::tryInline(c.list.data(), int(c.list.size()), n);
    // The message reads the first element, so a list added to the table must not be empty.
    ASSERT_EQ(c.inlined, inlined) << c.list[0] << " count " << c.list.size();
    // A refused list has no node to read back, so its empty readBack is never compared.
    if (!inlined) continue;
    EXPECT_TRUE(n.isLeaf());
    EXPECT_TRUE(n.isInlineLeaf());
    std::vector<int32_t> got;
    // Returning false keeps the visit going, so got collects the complete list in stored order.
    n.forEachIndex([&](int32_t i) {
      got.push_back(i);
      return false;
    });
    EXPECT_EQ(c.readBack, got);
  }
}

// Readers: kinds, child pair, list address before and after the node, inline n = 0 as empty.
TEST(KDNodeCodec, Readers) {
  // Nodes are pairs of 32-bit words, so block[0] is the root and the child pair takes block[4] to
  // block[7]. The alignment matches the 8 bytes that the simple build's blocks are also checked
  // for.
  alignas(8) int32_t block[16] = {};
  block[0] = 16 | 2;
  std::memcpy(&block[1], "\x00\x00\x20\x40", 4);  // 2.5f
  // The negated word is a distance from the leaf itself, not from the start of the block: 16 + 24
  // = 40, which is block[10].
  block[4] = -24;  // general leaf at byte 16, its list at byte 40
  block[5] = 2;
  block[10] = 11;
  block[11] = 12;
  block[6] = int32_t(0x80000000u);  // inline leaf with n = 0
  block[7] = int32_t(0x80000000u);
  const KDNode* root = KDNode::from(reinterpret_cast<const ZvqrKDNode*>(block));
  ASSERT_FALSE(root->isLeaf());
  EXPECT_EQ(2, root->axis());
  EXPECT_EQ(2.5f, root->split());
  const KDNode* pair = root->childPair();
  EXPECT_EQ(reinterpret_cast<const char*>(block) + 16, reinterpret_cast<const char*>(pair));
  ASSERT_TRUE(pair[0].isLeaf() && pair[0].isGeneralLeaf());
  EXPECT_EQ(2, pair[0].listCount());
  EXPECT_EQ(&block[10], pair[0].list());
  ASSERT_TRUE(pair[1].isLeaf());
  int visits = 0;
  // The comma expression counts the visit and then yields false, so an early stop cannot hide
  // further visits.
  pair[1].forEachIndex([&](int32_t) { return ++visits, false; });
  EXPECT_EQ(0, visits);
  // Visiting stops when the callback says so.
  std::vector<int32_t> seen;
  // The callback's true ends the visit after 11, leaving 12 unseen, and is handed back as the
  // result of forEachIndex.
  EXPECT_TRUE(pair[0].forEachIndex([&](int32_t i) { return seen.push_back(i), true; }));
  EXPECT_EQ(std::vector<int32_t>{11}, seen);
}

// ---- build entry ----

struct BuildArgs {
  // A flag set to false makes runBuild pass null for that one argument. The defaults describe a
  // valid build, so a case states only what it changes.
  bool tree = true, vertices = true, triangles = true, size = true, params = true;
  int vertCount = 3, triCount = 1;
  int tag = zvqKDTreeAlgSimple;
  int maxDepth = 10;
  float quality = 0.5f;
  int memLimitMB = 128;
};

// Forwards the counts unchanged even when they disagree with the fixed one-triangle arrays, which
// lets the cases try negative and zero counts.
ZvqStatusCode runBuild(const BuildArgs& a, int** tree, int* size) {
  static const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  static const int t[4] = {0, 1, 2, 0};
  ZvqrKDTreeSAHParams sah{a.tag, a.maxDepth, a.quality, a.memLimitMB, nullptr};
  ZvqrKDTreeSimpleParams simple{a.tag, a.maxDepth};
  // Only the surface-area tag selects the longer record. Unknown and zero tags travel in the
  // simple record, so the entry must decide from the tag before it relies on anything further. The
  // cast gives both arms of the conditional a common pointer type.
  const void* params = a.tag == zvqKDTreeAlgPSAH ? static_cast<const void*>(&sah) : &simple;
  return q4_zvqrKDTreeBuildAlloc(a.tree ? tree : nullptr, a.vertices ? v : nullptr,
                                 a.triangles ? t : nullptr, a.vertCount, a.triCount,
                                 a.size ? size : nullptr, a.params ? params : nullptr);
}

// Several cases carry two bad arguments, and the status shows which check comes first. A null size
// with -1 vertices gives the null status, while -1 vertices with null params gives the size
// status, so the order is output and mesh pointers, counts, then params. An unknown tag with depth
// 1000 reports the tag, not the depth.
TEST(KDTreeBuildAlloc, ChecksInOrder) {
  // Ordered comparisons with NaN are false, and the table expects such a quality to be accepted.
  // Rewriting the range test as a negated "inside 0 to 1" would change that status.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr int S = zvqKDTreeAlgSimple, P = zvqKDTreeAlgPSAH;
  struct Case {
    const char* name;
    BuildArgs args;
    ZvqStatusCode expected;
  };
  auto with = [](auto f) {
    BuildArgs a;
    f(a);
    return a;
  };
  // One triangle needs 81 MiB; a limit of 32 passes the entry's test and is refused by the
  // build's own admission, before anything is allocated.
  const Case cases[] = {
      {"null tree", with([](BuildArgs& a) { a.tree = false; a.params = false; a.vertCount = -1; }), zvqStatusNullPointer},
      {"null vertices", with([](BuildArgs& a) { a.vertices = false; a.triangles = false; }), zvqStatusNullPointer},
      {"null triangles", with([](BuildArgs& a) { a.triangles = false; a.size = false; }), zvqStatusNullPointer},
      {"null size", with([](BuildArgs& a) { a.size = false; a.vertCount = -1; }), zvqStatusNullPointer},
      {"negative vertices", with([](BuildArgs& a) { a.vertCount = -1; a.params = false; }), zvqStatusBadSize},
      {"negative triangles", with([](BuildArgs& a) { a.triCount = -1; a.params = false; }), zvqStatusBadSize},
      {"null params", with([](BuildArgs& a) { a.params = false; }), zvqStatusNullPointer},
      {"simple depth 50", with([](BuildArgs& a) { a.maxDepth = 50; }), zvqStatusOk},
      {"simple depth 51", with([](BuildArgs& a) { a.maxDepth = 51; }), zvqStatusOutOfRange},
      {"simple depth -1", with([](BuildArgs& a) { a.maxDepth = -1; }), zvqStatusOutOfRange},
      {"simple, zero counts", with([](BuildArgs& a) { a.vertCount = 0; a.triCount = 0; }), zvqStatusOk},
      {"sah depth 50", with([](BuildArgs& a) { a.tag = P; a.maxDepth = 50; }), zvqStatusOk},
      {"sah depth 51", with([](BuildArgs& a) { a.tag = P; a.maxDepth = 51; }), zvqStatusOutOfRange},
      {"sah depth -1", with([](BuildArgs& a) { a.tag = P; a.maxDepth = -1; }), zvqStatusOutOfRange},
      {"sah depth before limit", with([](BuildArgs& a) { a.tag = P; a.maxDepth = 51; a.memLimitMB = 0; }), zvqStatusOutOfRange},
      {"sah quality 0", with([](BuildArgs& a) { a.tag = P; a.quality = 0.0f; }), zvqStatusOk},
      {"sah quality 1", with([](BuildArgs& a) { a.tag = P; a.quality = 1.0f; }), zvqStatusOk},
      {"sah quality -0.0001", with([](BuildArgs& a) { a.tag = P; a.quality = -0.0001f; a.memLimitMB = 0; }), zvqStatusOutOfRange},
      {"sah quality 1.0001", with([](BuildArgs& a) { a.tag = P; a.quality = 1.0001f; a.memLimitMB = 0; }), zvqStatusOutOfRange},
      {"sah quality NaN", with([&](BuildArgs& a) { a.tag = P; a.quality = nan; }), zvqStatusOk},
      {"sah limit 32", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = 32; }), zvqStatusNoMemory},
      {"sah limit 31", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = 31; }), zvqStatusNoMemory},
      {"sah limit negative", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = -1; }), zvqStatusNoMemory},
      {"sah limit INT_MIN", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = INT32_MIN; }), zvqStatusNoMemory},
      {"sah limit 8192", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = 8192; }), zvqStatusOk},
      {"sah limit INT32_MAX", with([](BuildArgs& a) { a.tag = P; a.memLimitMB = INT32_MAX; }), zvqStatusOk},
      {"unknown tag", with([](BuildArgs& a) { a.tag = S + 1; a.maxDepth = 1000; }), zvqStatusBadAlgorithm},
      {"zero tag", with([](BuildArgs& a) { a.tag = 0; }), zvqStatusBadAlgorithm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zt::AllocWatch watch;
    // A marker address that is never dereferenced; finding it unchanged after a refusal proves the
    // output pointer was not written.
    int* const untouched = reinterpret_cast<int*>(0x1234);
    int* tree = untouched;
    int size = -77;
    ASSERT_EQ(c.expected, runBuild(c.args, &tree, &size));
    if (c.expected == zvqStatusOk) {
      // Must stop the test on failure, because the marker would otherwise be passed to the free
      // call below.
      ASSERT_NE(untouched, tree);
      // The simple tree lists every triangle; the surface-area tree inlines the one triangle.
      EXPECT_EQ(c.args.tag == S ? 16 + 4 * c.args.triCount : 16, size);
      q4_zvqrKDTreeFree(tree);
    } else {
      EXPECT_EQ(untouched, tree);
      EXPECT_EQ(-77, size);
      // Stricter than balance: a refusal may not even allocate and release again.
      EXPECT_EQ(0, watch.calls());
    }
    EXPECT_TRUE(watch.balanced());
  }
}

// A simple-tag record is 8 bytes: nothing of the longer surface-area record is read for it.
TEST(KDTreeBuildAlloc, ReadsNoMoreThanItsRecord) {
  static const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  static const int t[4] = {0, 1, 2, 0};
  zt::Guarded<ZvqrKDTreeSimpleParams> simple(1);
  // 50 is the greatest depth accepted, so this call runs a full build from the short record, and
  // the later change to 51 takes the refusal path from the same record.
  simple[0] = {zvqKDTreeAlgSimple, 50};
  int* tree = nullptr;
  int size = 0;
  ASSERT_EQ(zvqStatusOk, q4_zvqrKDTreeBuildAlloc(&tree, v, t, 3, 1, &size, simple.data()));
  EXPECT_EQ(20, size);
  q4_zvqrKDTreeFree(tree);
  simple[0].maxDepth = 51;
  // The tree pointer is stale after the free above. It is not freed again, since a refused call
  // leaves it as it was.
  EXPECT_EQ(zvqStatusOutOfRange, q4_zvqrKDTreeBuildAlloc(&tree, v, t, 3, 1, &size, simple.data()));
}

// ---- simple build ----

TEST(SimpleBuild, BlockLayouts) {
  for (int n : {0, 1, 3, 4, 1000}) {
    SCOPED_TRACE(n);
    zt::AllocWatch watch;
    const ZvqrKDTreeSimpleParams params{zvqKDTreeAlgSimple, 0};
    // One vertex and one triangle are supplied while n goes up to 1000, so these cases rely on the
    // simple build writing the indices 0 to n - 1 without reading the mesh.
    const float v[3] = {0, 0, 0};
    const int t[4] = {0, 0, 0, 0};
    int* tree = nullptr;
    int size = 0;
    ASSERT_EQ(zvqStatusOk, q4_zvqrKDTreeBuildAlloc(&tree, v, t, 0, n, &size, &params));
    EXPECT_EQ(16 + 4 * n, size);
    EXPECT_EQ(1, watch.allocs());
    // The request is always larger than the reported size: by 8 bytes when n is even (32 becomes
    // 40 for n = 4) and by 4 when it is odd (20 becomes 24 for n = 1).
    EXPECT_EQ((size / 8 + 1) * 8, watch.lastSize());  // 24 for n = 0, 32 for n = 3
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(tree) % 8);
    // The root is a general leaf whose list starts 16 bytes on, at tree[4]; the two words between
    // node and list must be zero.
    EXPECT_EQ(-16, tree[0]);
    EXPECT_EQ(n, tree[1]);
    EXPECT_EQ(0, tree[2]);
    EXPECT_EQ(0, tree[3]);
    for (int i = 0; i < n; ++i) ASSERT_EQ(i, tree[4 + i]);
    q4_zvqrKDTreeFree(tree);
    EXPECT_EQ(1, watch.frees());
  }
}

// 16 + 4n formed in 64 bits: a block that would not fit the int32 size is refused before any
// allocation; a failed allocation is reported and writes nothing.
TEST(SimpleBuild, SizeLimitAndFailedAllocation) {
  struct Case {
    int n;
    long failAt;
    long calls;
  };
  // In 32 bits, INT32_MAX triangles would wrap 8589934604 to 12, which looks like a small valid
  // block, so a test for a negative size alone would not catch it.
  const Case cases[] = {
      {536870908, 0, 0},  // 16 + 4n = 2^31
      {INT32_MAX, 0, 0},
      {5, 1, 1},          // the allocator returns null
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    zt::AllocWatch watch(c.failAt);
    int* const untouched = reinterpret_cast<int*>(0x1234);
    int* tree = untouched;
    int size = -3;
    // Calls the builder directly, past the entry's argument checks, so the refusal has to come
    // from the builder's own size test.
    EXPECT_EQ(zvqStatusNoMemory, q4_ownKDTBldSmpl_TL(c.n, &tree, &size));
    EXPECT_EQ(untouched, tree);
    EXPECT_EQ(-3, size);
    // calls() includes the attempt that returned null while allocs() does not, so the last case
    // expects 1 here and 0 below.
    EXPECT_EQ(c.calls, watch.calls());
    EXPECT_EQ(0, watch.allocs());
  }
}

}  // namespace
