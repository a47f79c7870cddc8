"""Reference prices where QuantLib's engines lose digits (σ tiny, or a slowly
decaying integrand at 30 years with ρ near 1): Lewis's integral of the Heston
characteristic function in 40-digit arithmetic (mpmath), tanh-sinh quadrature on
many short intervals up to where the integrand is below 1e-30. Independent of the
core's code: no control variate, no shared quadrature. Prints the values that
HestonPriceTest.cpp holds. Run: /usr/bin/python3 high_precision_reference.py"""
import mpmath as mp

mp.mp.dps = 40


def heston(S, r, q, T, kappa, theta, sigma, rho, v0, K, put, top, pieces):
    S, r, q, T, kappa, theta, sigma, rho, v0, K = [mp.mpf(v) for v in (S, r, q, T, kappa, theta, sigma, rho, v0, K)]
    F = S * mp.e ** ((r - q) * T)
    x = mp.log(F / K)

    def psi(u):
        z = u - 0.5j
        a = z * z + 1j * z
        xi = kappa - sigma * rho * 1j * z
        d = mp.sqrt(xi * xi + sigma * sigma * a)
        g = (xi - d) / (xi + d)
        e = mp.exp(-d * T)
        D = (xi - d) / sigma ** 2 * (1 - e) / (1 - g * e)
        C = kappa * theta / sigma ** 2 * ((xi - d) * T - 2 * mp.log((1 - g * e) / (1 - g)))
        return mp.exp(C + D * v0)

    f = lambda u: mp.re(mp.exp(1j * u * x) * psi(u)) / (u * u + mp.mpf(1) / 4)
    integral = mp.quad(f, mp.linspace(0, top, pieces))
    call = mp.e ** (-r * T) * (F - mp.sqrt(F * K) * integral / mp.pi)
    return call - mp.e ** (-r * T) * (F - K) if put else call


days = lambda years: mp.mpf(round(years * 365)) / 365
print("small sigma", mp.nstr(heston(100, "0.03", 0, days(2), "1.5", "0.05", "0.001", "0.5", "0.03", 110, False, 60, 61), 25))
print("30 years rho 0.99", mp.nstr(heston(100, "0.05", "0.02", days(30), "0.5", "0.04", 2, "0.99", "0.04", 100, True, 1500, 301), 25))
