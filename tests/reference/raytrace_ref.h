// Plain references for scene preparation and the nearest hit, written from the formulas with
// no code shared with the library: scalar float and double arithmetic, one element at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "zvqr.h"

namespace ref {

// Padded scene box of n vertices (x, y, z floats).
ZvqrBoundBox_32f boundBox(const float* v, int n);

// Intersection record of the triangle A, B, C (float vertices, double arithmetic).
ZvqrTriangleRecord triangleRecord(const float A[3], const float B[3], const float C[3]);

// Unit normal of the triangle A, B, C in double, rounded to float; zero below the threshold.
void triangleNormal(const float A[3], const float B[3], const float C[3], float out[3]);

// Result of one ray.
struct Hit {
  float dist;   // the hit distance, or the entry value
  float wA, wB; // weights of vertices A and B, or the values given on entry
  int tri;      // hit triangle or -1
};

// The nearest hit of one ray against every record in index order (what a tree of one leaf
// listing all triangles gives), float32 operations in the stated order. mo selects the per-ray
// origin form. `in` carries the entry distance and the weights kept when nothing is hit.
Hit nearestAllRecords(bool mo, const float o[3], const float d[3], const ZvqrBoundBox_32f& box,
                      const ZvqrTriangleRecord* rec, int n, Hit in);

// Distances of every record the ray crosses inside, 0 < t < maxDist, each tested on its own
// with the float operations of nearestAllRecords (unsorted).
std::vector<float> crossingDistances(bool mo, const float o[3], const float d[3],
                                     const ZvqrTriangleRecord* rec, int n, float maxDist);

// Where the line o + t d meets the plane of a triangle, solved in double from the vertices: t of
// any sign, the weights of A and B and the smallest of the three weights (negative outside).
struct Crossing {
  int tri;
  double t, a, b, minWeight;
};
// One entry per triangle whose plane the line is not parallel to, in index order.
std::vector<Crossing> lineCrossings(const double o[3], const double d[3], const float* vertices,
                                    const int* triangles, int n);

// Nearest intersection of a ray with a triangle mesh, solved in double from the vertices.
struct ExactHit {
  int tri = -1;
  double t = 0, a = 0, b = 0;  // distance and the weights of A and B
  double edge = 0;             // smallest of the three weights: the distance to an edge
  double second = 0;           // distance of the next nearest crossing (infinity if none)
  // A crossing at or before the nearest hit (or anywhere, without a hit) that lies within
  // `tol` of an edge in weights, of t = 0 or of maxDist: float results may go either way.
  bool ambiguous = false;
};
ExactHit nearestExact(const double o[3], const double d[3], double maxDist, const float* vertices,
                      const int* triangles, int n, double tol);

}  // namespace ref
