# Certificates for the built-in server root and for the tests, made at
# configure time with the openssl tool into ${IM_CERT_DIR}, the folder
# "certs/" of the build folder: configure writes nothing into the source
# tree, and each build folder has its own development authority (a library
# built in one refuses the local server of another unless that server is
# given this folder's server.pem and server.key, or the library this
# folder's dev-ca.pem as IM_SERVER_ROOT_CA).
#
# IM_SERVER_ROOT_CA names the deployment's root (PEM). When it is empty, the
# development authority made here is compiled in instead. Either way the tests
# get their own authorities and leaves:
#   dev-ca.pem/.key        development authority
#   server.pem/.key        leaf for 127.0.0.1 and localhost, from dev-ca
#   other-ca.pem, other-leaf.pem/.key   a foreign authority and its leaf
#   expired.pem/.key       expired leaf from dev-ca
#   wrongname.pem/.key     leaf from dev-ca naming another host
#   inter-ca.pem, inter-leaf.pem/.key   intermediate under dev-ca and its leaf
#   inter-chain.pem        inter-leaf followed by inter-ca
# Files are made once and kept across re-configures.
set(IM_SERVER_ROOT_CA "" CACHE FILEPATH "PEM of the server root certificate compiled into the library")
find_program(IM_OPENSSL openssl REQUIRED)
set(IM_CERT_DIR ${CMAKE_BINARY_DIR}/certs)
file(MAKE_DIRECTORY ${IM_CERT_DIR})

function(im_openssl)
  execute_process(COMMAND ${IM_OPENSSL} ${ARGN} WORKING_DIRECTORY ${IM_CERT_DIR}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${err}")
  endif()
endfunction()

# im_cert_authority(name subject [issuer]): self-signed when no issuer.
function(im_cert_authority name subject)
  if(EXISTS ${IM_CERT_DIR}/${name}.pem)
    return()
  endif()
  file(WRITE ${IM_CERT_DIR}/${name}.ext
       "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
  if(ARGC GREATER 2)
    im_openssl(req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
               -keyout ${name}.key -out ${name}.csr -subj ${subject})
    im_openssl(x509 -req -in ${name}.csr -CA ${ARGV2}.pem -CAkey ${ARGV2}.key
               -CAcreateserial -days 3650 -extfile ${name}.ext -out ${name}.pem)
  else()
    im_openssl(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
               -keyout ${name}.key -out ${name}.pem -days 3650 -subj ${subject}
               -addext basicConstraints=critical,CA:TRUE
               -addext keyUsage=critical,keyCertSign,cRLSign)
  endif()
endfunction()

# im_cert_leaf(name issuer san days)
function(im_cert_leaf name issuer san days)
  if(EXISTS ${IM_CERT_DIR}/${name}.pem)
    return()
  endif()
  file(WRITE ${IM_CERT_DIR}/${name}.ext
       "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=${san}\n")
  im_openssl(req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
             -keyout ${name}.key -out ${name}.csr -subj /CN=${name})
  im_openssl(x509 -req -in ${name}.csr -CA ${issuer}.pem -CAkey ${issuer}.key
             -CAcreateserial -days ${days} -extfile ${name}.ext -out ${name}.pem)
endfunction()

im_cert_authority(dev-ca "/CN=torvane development root")
im_cert_leaf(server dev-ca "IP:127.0.0.1,DNS:localhost" 3650)
im_cert_authority(other-ca "/CN=foreign root")
im_cert_leaf(other-leaf other-ca "IP:127.0.0.1,DNS:localhost" 3650)
im_cert_leaf(expired dev-ca "IP:127.0.0.1,DNS:localhost" -1)
im_cert_leaf(wrongname dev-ca "DNS:wrong.example.invalid" 3650)
im_cert_authority(inter-ca "/CN=development intermediate" dev-ca)
im_cert_leaf(inter-leaf inter-ca "IP:127.0.0.1,DNS:localhost" 3650)
if(NOT EXISTS ${IM_CERT_DIR}/inter-chain.pem)
  file(READ ${IM_CERT_DIR}/inter-leaf.pem leaf)
  file(READ ${IM_CERT_DIR}/inter-ca.pem inter)
  file(WRITE ${IM_CERT_DIR}/inter-chain.pem "${leaf}${inter}")
endif()

if(IM_SERVER_ROOT_CA)
  set(IM_BUILTIN_ROOT_CA ${IM_SERVER_ROOT_CA})
else()
  set(IM_BUILTIN_ROOT_CA ${IM_CERT_DIR}/dev-ca.pem)
  message(WARNING "IM_SERVER_ROOT_CA is empty: the development authority ${IM_BUILTIN_ROOT_CA} is compiled in as the server root")
endif()
