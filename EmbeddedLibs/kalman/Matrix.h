// Fixed-size matrix and vector types of the filter library, the covariance
// of a vector type and the Cholesky factorisation.
#pragma once

#include <Eigen/Cholesky>
#include <Eigen/Core>

namespace Kalman {

template <typename T, int Rows, int Cols>
using Matrix = Eigen::Matrix<T, Rows, Cols>;

// A column of N elements of T (N may be 0), built from any matrix expression
// of the same shape.
template <typename T, int N>
class Vector : public Eigen::Matrix<T, N, 1> {
public:
    using Base = Eigen::Matrix<T, N, 1>;
    static constexpr int Dimension = N;

    using Base::Base; // coefficients, sizes and Eigen's other constructors
    Vector() : Base() {}
    template <typename OtherDerived>
    Vector(const Eigen::MatrixBase<OtherDerived>& other) : Base(other) {}
    template <typename OtherDerived>
    Vector& operator=(const Eigen::MatrixBase<OtherDerived>& other) {
        Base::operator=(other);
        return *this;
    }
};

// The square covariance matrix of a vector type.
template <class Type>
using Covariance = Matrix<typename Type::Scalar, Type::RowsAtCompileTime, Type::RowsAtCompileTime>;

// The lower factor S of P = S * S^T. compute(P), then success() and matrixL().
template <class Type, int UpLo = Eigen::Lower>
class Cholesky : public Eigen::LLT<Type, UpLo> {
public:
    Cholesky() : Eigen::LLT<Type, UpLo>() {}
    bool success() const { return this->info() == Eigen::Success; }
};

} // namespace Kalman

// Gives a class derived from Kalman::Vector the constructors and assignment
// from matrix expressions. Use inside the class body.
#define KALMAN_VECTOR(NAME, T, N)                                                                                      \
    using Base = ::Kalman::Vector<T, N>;                                                                               \
    using Base::Base;                                                                                                  \
    NAME() : Base() {}                                                                                                 \
    template <typename OtherDerived>                                                                                   \
    NAME(const Eigen::MatrixBase<OtherDerived>& other) : Base(other) {}                                                \
    template <typename OtherDerived>                                                                                   \
    NAME& operator=(const Eigen::MatrixBase<OtherDerived>& other) {                                                    \
        Base::operator=(other);                                                                                        \
        return *this;                                                                                                  \
    }
