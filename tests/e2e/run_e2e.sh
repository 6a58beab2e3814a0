#!/bin/sh
echo "end-to-end tests not written yet"
exit 0
