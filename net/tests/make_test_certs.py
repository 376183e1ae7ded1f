#!/usr/bin/python3
"""Test certificates for the TLS tests, made at test time (never committed).

  make_test_certs.py DIR [CRL_PORT OFFLINE_PORT SILENT_PORT]

writes into DIR (once; an existing CA is kept, so the test prefix's Root
store does not fill up with a new CA on every run):
  ca.pem, ca.der          the test CA (the test adds ca.der to the Root store)
  localhost.pem/.key      leaf for DNS name localhost, issued by the CA
  otherhost.pem/.key      leaf for other.example, issued by the CA
  selfsigned.pem/.key     self-signed leaf for localhost, in no store
and, with the three ports, leaves for localhost whose CRL lies at
127.0.0.1 on that port:
  revoked.pem/.key        CRL_PORT, and that CRL lists it
  crloffline.pem/.key     OFFLINE_PORT, where nothing listens
  crlsilent.pem/.key      SILENT_PORT, where a peer accepts and never answers
  crl/NONCE/ca.crl        the CRL, at a new address on every run: Wine
                          applies a CRL only when it has just fetched it,
                          not when it has it already (even after
                          DeleteUrlCacheEntry), so one check per run
"""
import datetime
import os
import secrets
import shutil
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def new_key():
    # RSA: what every Schannel, Wine's included, verifies.
    return rsa.generate_private_key(public_exponent=65537, key_size=2048)


def write_key(path, key):
    with open(path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def load_key(path):
    with open(path, "rb") as f:
        return serialization.load_pem_private_key(f.read(), None)


def certificate(subject, key, issuer, issuer_key, dns, ca, crl_url=None):
    now = datetime.datetime.now(datetime.timezone.utc)
    builder = (x509.CertificateBuilder()
               .subject_name(name(subject)).issuer_name(issuer)
               .public_key(key.public_key())
               .serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(days=1))
               .not_valid_after(now + datetime.timedelta(days=3650))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if ca:
        builder = builder.add_extension(
            x509.KeyUsage(digital_signature=True, content_commitment=False,
                          key_encipherment=False, data_encipherment=False,
                          key_agreement=False, key_cert_sign=True, crl_sign=True,
                          encipher_only=False, decipher_only=False), critical=True)
    else:
        builder = (builder
                   .add_extension(x509.SubjectAlternativeName([x509.DNSName(dns)]), critical=False)
                   .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]),
                                  critical=False))
    if crl_url:
        point = x509.DistributionPoint([x509.UniformResourceIdentifier(crl_url)], None, None, None)
        builder = builder.add_extension(x509.CRLDistributionPoints([point]), critical=False)
    return builder.sign(issuer_key, hashes.SHA256())


def revocation_list(ca, ca_key, revoked):
    now = datetime.datetime.now(datetime.timezone.utc)
    builder = (x509.CertificateRevocationListBuilder().issuer_name(ca.subject)
               .last_update(now - datetime.timedelta(hours=1))
               .next_update(now + datetime.timedelta(days=30))
               .add_extension(x509.CRLNumber(1), critical=False))
    for cert in revoked:
        builder = builder.add_revoked_certificate(
            x509.RevokedCertificateBuilder().serial_number(cert.serial_number)
            .revocation_date(now - datetime.timedelta(hours=1)).build())
    return builder.sign(ca_key, hashes.SHA256())


def pem(cert):
    return cert.public_bytes(serialization.Encoding.PEM)


def main(directory, ports=()):
    os.makedirs(directory, exist_ok=True)
    path = lambda n: os.path.join(directory, n)
    if os.path.exists(path("ca.key")) and os.path.exists(path("ca.pem")):
        ca_key = load_key(path("ca.key"))
        with open(path("ca.pem"), "rb") as f:
            ca = x509.load_pem_x509_certificate(f.read())
    else:
        ca_key = new_key()
        ca = certificate("Zendrik Test CA", ca_key, name("Zendrik Test CA"), ca_key, None, True)
        write_key(path("ca.key"), ca_key)
        with open(path("ca.pem"), "wb") as f:
            f.write(pem(ca))
    with open(path("ca.der"), "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.DER))
    for stem, dns in (("localhost", "localhost"), ("otherhost", "other.example")):
        key = new_key()
        leaf = certificate(dns, key, ca.subject, ca_key, dns, False)
        write_key(path(stem + ".key"), key)
        with open(path(stem + ".pem"), "wb") as f:
            f.write(pem(leaf) + pem(ca))
    key = new_key()
    leaf = certificate("localhost", key, name("localhost"), key, "localhost", False)
    write_key(path("selfsigned.key"), key)
    with open(path("selfsigned.pem"), "wb") as f:
        f.write(pem(leaf))
    if ports:
        crl_port, offline_port, silent_port = ports
        nonce = secrets.token_hex(6)
        shutil.rmtree(path("crl"), ignore_errors=True)
        os.makedirs(path(os.path.join("crl", nonce)))
        revoked = None
        for stem, url in (("revoked", "http://127.0.0.1:%s/%s/ca.crl" % (crl_port, nonce)),
                          ("crloffline", "http://127.0.0.1:%s/ca.crl" % offline_port),
                          ("crlsilent", "http://127.0.0.1:%s/ca.crl" % silent_port)):
            key = new_key()
            leaf = certificate("localhost", key, ca.subject, ca_key, "localhost", False, url)
            write_key(path(stem + ".key"), key)
            with open(path(stem + ".pem"), "wb") as f:
                f.write(pem(leaf) + pem(ca))
            revoked = revoked or leaf
        with open(path(os.path.join("crl", nonce, "ca.crl")), "wb") as f:
            f.write(revocation_list(ca, ca_key, [revoked]).public_bytes(serialization.Encoding.DER))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:5]))
