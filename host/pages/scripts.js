// Strategy settings page: each strategy shows its own settings while it is
// the one chosen, and the form's values are shown as the host stores them.

function toggleTilesOptions() {
    var strategyDropdown = document.getElementById('option_menu_strategy');
    var tilesOptions = document.getElementById('tiles_count_container');
    var tilesInput = document.getElementById('tiles_count');

    strategyDropdown.addEventListener('change', function () {
        if (this.value === 'Tiles') {
            tilesOptions.classList.remove('hidden');
            tilesInput.setAttribute('required', 'required');
        } else {
            tilesOptions.classList.add('hidden');
            tilesInput.removeAttribute('required');
            tilesInput.value = "";
        }
    });
}

function toggleTrailOptions() {
    var strategyDropdown = document.getElementById('option_menu_strategy');
    var trailOptions = document.getElementById('trailNumber_center_container');
    var trailNumberInput = document.getElementById('trailNumber_center_input');

    strategyDropdown.addEventListener('change', function () {
        if (this.value === 'Amberline') {
            trailOptions.classList.remove('hidden');
            trailNumberInput.setAttribute('required', 'required');
        } else {
            trailOptions.classList.add('hidden');
            trailNumberInput.removeAttribute('required');
            trailNumberInput.value = "";
        }
    });
}

function showFormData(event) {
    event.preventDefault();
    var data = Object.fromEntries(new FormData(event.target).entries());
    document.getElementById('form_data').textContent = JSON.stringify(data);
}

document.addEventListener('DOMContentLoaded', function () {
    toggleTilesOptions();
    toggleTrailOptions();
    document.getElementById('settings_form').addEventListener('submit', showFormData);
});
