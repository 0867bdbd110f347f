#pragma once

#include <QList>
#include <QVector>

#include <random>

// The draw by lot of a category round: the running order and the designated
// poomsae. Everything follows from one seed shown to the secretary and
// printed, so the same seed gives the same draw on any computer: the
// standard fixes the engine's output, and the rest (taking a number below n,
// shuffling) is done here, not left to a library that may differ.
namespace Draw {

// A fresh seed of six digits, easy to read out and type again.
quint32 newSeed();

class Lot
{
public:
    explicit Lot(quint32 seed);
    // Uniform in [0, n), n >= 1.
    int below(int n);

private:
    std::mt19937 engine;
};

// Positions 0..count-1 in drawn order (Fisher–Yates).
QVector<int> order(int count, Lot &lot);
// `count` distinct entries of `pool`, in drawn order; empty when it has fewer.
QList<int> pick(const QList<int> &pool, int count, Lot &lot);

} // namespace Draw
