# build-types: every build type and generator builds and passes its tests; needs: the documents' packages

step_build-types() {
	step "every build type and generator"
	local type
	need_packages
	# Each build's tests side by side, one a processor, as they are run
	# nine times here.
	for type in Debug Release MinSizeRel relwithdebinfo; do
		prepare cmake -S . -B "$scratch/type-$type" -G Ninja -DCMAKE_BUILD_TYPE="$type"
		prepare cmake --build "$scratch/type-$type"
		quiet ctest --test-dir "$scratch/type-$type" -LE '^checks$' -j "$(nproc)" --output-on-failure --no-tests=error
	done
	prepare cmake -S . -B "$scratch/multi" -G "Ninja Multi-Config" -DCMAKE_BUILD_TYPE=Release
	for type in Debug Release RelWithDebInfo; do
		prepare cmake --build "$scratch/multi" --config "$type"
		quiet ctest --test-dir "$scratch/multi" -C "$type" -LE '^checks$' -j "$(nproc)" --output-on-failure --no-tests=error
	done
	prepare cmake -S . -B "$scratch/make" -G "Unix Makefiles"
	prepare cmake --build "$scratch/make" -j
	quiet ctest --test-dir "$scratch/make" -LE '^checks$' -j "$(nproc)" --output-on-failure --no-tests=error
}
